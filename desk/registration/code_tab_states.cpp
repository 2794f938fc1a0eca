#include "code_tab_states.h"

#include "forms/control.h"

namespace desk::registration {

namespace {

struct CodeTabStates {
    bool entry;
    bool clear;
};

const ModeTable<CodeTabStates> States{
    {{RecordMode::New, RecordMode::Edit, RecordMode::Del}, {true, true}},
    {{RecordMode::Cancel, RecordMode::Save, RecordMode::Normal}, {false, true}},
    {{RecordMode::Search}, {false, false}},
};

} // namespace

void ApplyCodeTabMode(RecordMode mode, const CodeTabControls &c, bool lockExitInEntry,
                      const std::function<void()> &clear)
{
    const CodeTabStates *s = States.Find(mode);
    if (!s)
        return;
    c.code.SetEnabled(s->entry);
    c.description.SetEnabled(s->entry);
    c.date.SetEnabled(false);
    c.save.SetEnabled(s->entry);
    c.cancel.SetEnabled(s->entry);
    for (forms::Control *b : {&c.add, &c.edit, &c.remove})
        b->SetEnabled(!s->entry);
    if (!s->entry || lockExitInEntry)
        c.exit.SetEnabled(!s->entry);
    if (s->entry)
        c.code.SetFocus();
    if (s->clear)
        clear();
}

} // namespace desk::registration
