#pragma once

namespace desk {

// Puts the windows of visitor profiles, categories, safety training and
// capture setup in the window catalog, under the names the main menu opens.
void RegisterVisitorWindows();

} // namespace desk
