#include "platform/forms/help.h"

namespace forms {
namespace {
std::function<void()> helpHandler;
}

void SetHelpHandler(std::function<void()> handler) { helpHandler = std::move(handler); }

void ShowHelp()
{
    if (helpHandler)
        helpHandler();
}

} // namespace forms
