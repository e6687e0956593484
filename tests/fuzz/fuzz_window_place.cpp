// window_place on arbitrary bytes: the line decoder and the record check never crash, and what
// they accept comes back the same through the encoder.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/window_place.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> copy(data, data + size);
    const std::string_view text(reinterpret_cast<const char*>(copy.data()), copy.size());
    if (const auto record = vq::DecodeBase64Line(text)) {
        // The encoding of what was decoded decodes to the same bytes.
        const auto again = vq::DecodeBase64Line(vq::EncodeBase64(*record));
        vq::fuzz::Check(again && *again == *record);
        vq::ParseWindowPlaceRecord(*record);
    }
    // The bytes as a record themselves, and their own encoding as a line.
    const auto place = vq::ParseWindowPlaceRecord(copy);
    if (place) vq::fuzz::Check(place->frameLeft <= place->frameRight && place->normalTop <= place->normalBottom);
    const auto line = vq::DecodeBase64Line(vq::EncodeBase64(copy));
    vq::fuzz::Check(size == 0 ? !line : (line && *line == copy));
    return 0;
}
