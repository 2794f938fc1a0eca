#pragma once

#include <map>

#include "camera/wizard/resources.h"

namespace wizard::testing {

// English dialogs and texts in the wizard's ids, standing in for the
// resource module in tests and pictures.
class TestResources : public Resources {
public:
    TestResources();
    const dialogs::DialogTemplate *Dialog(int id) const override;
    QString String(int id) const override;

    std::map<int, dialogs::DialogTemplate> dialogs;
    std::map<int, QString> strings;
};

// A loader that gives TestResources for the module's name and counts the
// loads; with fails set, it gives none.
struct TestLoader {
    bool fails = false;
    int loads = 0;
    ResourceLoader Loader();
};

} // namespace wizard::testing
