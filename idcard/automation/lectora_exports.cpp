#include "idcard/automation/include/lectora/my_lectora.h"
#include "idcard/automation/quendel_reader.h"

namespace lectora {

std::unique_ptr<MyLectora> MakeQuendelReader()
{
    // One binding for the process: the client library keeps its state from
    // the first call on.
    static const std::shared_ptr<Krd45Api> krd45 = BindKrd45("libKRD45.so");
    return std::make_unique<QuendelReader>(krd45);
}

} // namespace lectora

lectora::MyLectora *CreateQuendelReader()
{
    // A C caller cannot catch: a failure to make the object is a null one.
    try {
        return lectora::MakeQuendelReader().release();
    } catch (...) {
        return nullptr;
    }
}
