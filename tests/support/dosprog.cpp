#include "tests/support/dosprog.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Enough of an 8086 assembler for the program: bytes, and labels used as
// 16-bit addresses or as the targets of short jumps.
class Code {
  public:
    explicit Code(unsigned origin) : origin_(origin) {}
    Code& op(std::initializer_list<std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    Code& address(const std::string& label) {  // a 16-bit address
        fixes_.push_back({bytes_.size(), label, false});
        return op({0, 0});
    }
    Code& jc(const std::string& label) {  // jump short if carry
        op({0x72});
        fixes_.push_back({bytes_.size(), label, true});
        return op({0});
    }
    Code& label(const std::string& name) {
        labels_[name] = origin_ + static_cast<unsigned>(bytes_.size());
        return *this;
    }
    Code& text(const std::string& name, const char* s) {
        label(name);
        bytes_.insert(bytes_.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    Bytes done() const {
        Bytes out = bytes_;
        for (const Fix& f : fixes_) {
            unsigned target = labels_.at(f.label);
            if (f.relative) {
                unsigned next = origin_ + static_cast<unsigned>(f.at) + 1;
                out[f.at] = static_cast<std::uint8_t>(target - next);
            } else {
                out[f.at] = static_cast<std::uint8_t>(target);
                out[f.at + 1] = static_cast<std::uint8_t>(target >> 8);
            }
        }
        return out;
    }

  private:
    struct Fix {
        std::size_t at;
        std::string label;
        bool relative;
    };
    unsigned origin_;
    Bytes bytes_;
    std::vector<Fix> fixes_;
    std::map<std::string, unsigned> labels_;
};

// In a .COM program DS is the PSP's segment and holds the code too; in an
// .EXE it starts as the PSP's, and the names lie in the code's segment.
Bytes program(bool exe) {
    Code c(exe ? 0 : 0x100);
    auto names_segment = [&] {
        if (exe) c.op({0x0E, 0x1F});  // push cs; pop ds
    };
    names_segment();
    c.op({0xB4, 0x3C, 0x31, 0xC9, 0xBA}).address("tail");  // mov ah,3Ch; xor cx,cx; mov dx,tail
    c.op({0xCD, 0x21}).jc("end");                          // int 21h; jc end
    c.op({0x89, 0xC3});                                    // mov bx,ax
    if (exe) c.op({0x06, 0x1F});                           // push es; pop ds (the PSP)
    c.op({0xB4, 0x40, 0x8A, 0x0E, 0x80, 0x00});            // mov ah,40h; mov cl,[80h]
    c.op({0x30, 0xED, 0xBA, 0x81, 0x00});                  // xor ch,ch; mov dx,81h
    c.op({0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21});            // int 21h; mov ah,3Eh; int 21h
    names_segment();
    c.op({0xB8, 0x00, 0x3D, 0xBA}).address("gob");  // mov ax,3D00h; mov dx,gob
    c.op({0xCD, 0x21}).jc("end");                   // int 21h; jc end
    c.op({0x89, 0xC3, 0xB4, 0x3E, 0xCD, 0x21});     // mov bx,ax; mov ah,3Eh; int 21h
    c.op({0xB4, 0x3C, 0x31, 0xC9, 0xBA}).address("seen");
    c.op({0xCD, 0x21}).jc("end");
    c.op({0x89, 0xC3, 0xB4, 0x3E, 0xCD, 0x21});
    c.label("end").op({0xB8, 0x00, 0x4C, 0xCD, 0x21});  // mov ax,4C00h; int 21h
    c.text("tail", "TAIL.TXT").text("gob", "TESTLEVL.GOB").text("seen", "GOBSEEN.TXT");
    return c.done();
}

void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

Bytes tail_program_com() {
    return program(false);
}

Bytes tail_program_exe() {
    Bytes code = program(true);
    // The MZ header: two paragraphs, no relocations, the stack after the code.
    constexpr std::size_t kHeader = 32;
    Bytes exe(kHeader + code.size(), 0);
    std::copy(code.begin(), code.end(), exe.begin() + kHeader);
    const unsigned size = static_cast<unsigned>(exe.size());
    const unsigned code_paragraphs = static_cast<unsigned>((code.size() + 15) / 16);
    exe[0] = 'M';
    exe[1] = 'Z';
    put16(exe, 2, size % 512);          // bytes in the last page
    put16(exe, 4, (size + 511) / 512);  // pages
    put16(exe, 8, 2);                   // header paragraphs
    put16(exe, 10, 0x20);               // paragraphs needed beyond the image
    put16(exe, 12, 0xFFFF);             // paragraphs wanted
    put16(exe, 14, code_paragraphs);    // SS, relative to the image
    put16(exe, 16, 0x100);              // SP
    put16(exe, 24, 0x1C);               // relocation table offset
    return exe;
}

}  // namespace test
