// The client library's reads over a card that answers from the input: a
// length-prefixed byte script, each answer its data then the status word.
// The security module is the honest one, so the reads get past the
// authentication to the card.

#include "idcard/client/krd45.h"
#include "idcard/client/testing/fake_reader.h"

#include <cstddef>
#include <cstdint>

using namespace krd45;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const Provisioning demo = *ParseProvisioning("key_source_1=Demo key source one\n"
                                                        "key_source_2=Demo key source two\n"
                                                        "issuer_code=DEMOISSU\ncode_value_1=CODEVAL1\n"
                                                        "code_value_2=CODEVAL2\n");
    test::FakeSam sam(demo.keySource1, demo.keySource2);
    test::FakeReader reader(&sam);
    reader.cardScript = test::ParseScript(test::Bytes(data, data + size));
    Krd45 library(
        reader, [] { return 1u; }, [] { return demo; });

    JPNCardInfo jpn{};
    JPJCardInfo jpj{};
    IMMCardInfo imm{};
    PhotoImage photo{};
    MepsBalance balance{};
    library.Init();
    library.ResetCard(0);
    library.GetCardStatus(0);
    library.GetJPNCardInfo(&jpn);
    library.GetJPJCardInfo(&jpj);
    library.GetIMMCardInfo(&imm);
    library.GetPhotoImage(&photo);
    library.GetMepsBalance(0, &balance);
    library.Close();
    return 0;
}
