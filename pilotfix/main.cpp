// PILOTFIX: patches the game's pilot file in place. It writes fixed byte and
// 32-bit little-endian values at fixed offsets, the same into each of the 14
// records of two record tables, each value by its own seek and write, and
// leaves every other byte as it was; nothing is read from the file, so a
// second run changes nothing. A seek or write that fails is reported, with
// exit code 40, instead of claiming success.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "toolkit/ini.hpp"

namespace {

constexpr int kRecords = 14;  // also the count written at offsets 37 and 41
constexpr long kFirstTable = 60;
constexpr long kFirstRecordSize = 32;
constexpr long kSecondTable = 508;
constexpr long kSecondRecordSize = 40;

struct LongField {
    long offset;
    std::int32_t value;
};
constexpr LongField kSecondRecord[] = {{0, 500}, {4, 500}, {8, 400}, {12, 50},
                                       {16, 50}, {20, 30}, {24, 20}, {28, 200}};

int fpilot = -1;

bool put_byte(long offset, int value) {
    unsigned char byte = static_cast<unsigned char>(value & 0xFF);
    return dos::lseek(fpilot, offset, SEEK_SET) == offset && dos::write(fpilot, &byte, 1) == 1;
}

bool put_long(long offset, std::int32_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
    return dos::lseek(fpilot, offset, SEEK_SET) == offset && dos::write(fpilot, bytes, 4) == 4;
}

// Every write in its order; false at the first seek or write that fails.
bool patch() {
    if (!put_byte(37, kRecords) || !put_byte(41, kRecords)) return false;
    for (int record = 0; record < kRecords; ++record) {
        if (!put_byte(46 + record, 0)) return false;
        long first = kFirstTable + kFirstRecordSize * record;
        for (int k = 0; k <= 8; ++k)
            if (!put_byte(first + k, 255)) return false;
        for (int k = 12; k <= 14; ++k)
            if (!put_byte(first + k, 255)) return false;
        if (!put_byte(first + 31, 9)) return false;
        long second = kSecondTable + kSecondRecordSize * record;
        for (const auto& field : kSecondRecord)
            if (!put_long(second + field.offset, field.value)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("\n\nPILOTFIX v 1.0 %s", "- pilot file patcher for BRELK");
        std::printf("\n\nUsage is PILOTFIX darkpilo.cfg\n");
        return 10;
    }
    // The whole name is kept: a name cut to a fixed length could name another file.
    const std::string pilot_fname = argv[1];
    if (!fexists(pilot_fname.c_str())) {
        std::printf("%s doesn't exist! \n", dos::printable(pilot_fname).c_str());
        return 20;
    }
    fpilot = dos::open(pilot_fname, dos::RDWR | dos::BINARY);
    if (fpilot < 0) {
        std::printf("PILOTFIX can't open %s\n", dos::printable(pilot_fname).c_str());
        return 30;
    }
    bool written = patch();
    if (dos::close(fpilot) != 0) written = false;
    if (!written) {
        std::printf("PILOTFIX can't write %s\n", dos::printable(pilot_fname).c_str());
        return 40;
    }
    std::printf("PILOTFIX finished!\n");
    return 0;
}
