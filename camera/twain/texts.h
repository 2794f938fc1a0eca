#pragma once

// The control's texts from <data source>.loc (section LOCALIZE_STR), each
// asked for by its message number, with English defaults.

#include "camera/twain/twain_control.h"

namespace twain {

constexpr int LocalizedSize = 256;
constexpr int MessageThumbnail = 9;

// The text of a message number into output (256 bytes); message 9 is the
// thumbnail tooltip of an image kind (10 to 17) with the control's tooltip
// index and total. Any other number or kind gives a single space. 0 for a
// null control or output (nothing written), else 1.
int LoadLocalizedText(const TwainControl *control, int number, char *output, int kind);

// A text by its own key and default (the texts outside the numbered table).
void LoadKeyedText(const TwainControl &control, const char *key, const char *english, char *output);

// A message box with no owner: the text, the product name as its title, OK.
void ShowLocalizedMessage(const TwainControl &control, int number);
void ShowText(const TwainControl &control, const char *text);

} // namespace twain
