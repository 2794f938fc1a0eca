#pragma once

// The devices of the vehicle window, shared with the registration desk: the
// driver's photo from the capture control and the identity card through the
// reader automation library. The names the vehicle tabs call them by.

#include "desk/common/card_read.h"
#include "desk/common/photo_capture.h"

namespace desk::gate {

// --- Photo (common/photo_capture.h) ---

inline constexpr auto &StartLiveView = desk::StartPhotoPreview;
inline constexpr auto &GrabDriverPhoto = desk::GrabPhotoFrame;
inline constexpr auto &PublishDriverPhoto = desk::PublishGrabbedPhoto;
inline constexpr auto &DiscardDriverPhoto = desk::DiscardGrabbedPhoto;

// --- Card (common/card_read.h) ---

// The card read button of the vehicle window: a card that fails in the open
// reader says "Card Reading Failed.", any other failure shows its error.
inline CardRead ReadDriverCard(int port) { return ReadCardAtPort(port, QStringLiteral("Card Reading Failed.")); }

} // namespace desk::gate
