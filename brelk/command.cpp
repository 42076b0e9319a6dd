// BRELK's command lines: a printf-style template filled, within the command
// buffer's size, and handed to the command interpreter.
#include "brelk/command.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/names.hpp"
#include "platform/dos/system.hpp"

namespace {

// A width or precision beyond this cannot fit a command line anyway.
constexpr long kLargestField = 1000;

// The characters that add a pipe or a redirection to a command line.
bool changes_command(const std::string& piece) {
    // The test sees the formatted piece, not the whole value: "C:|x" through "%-2.2s" becomes "C:"
    // and passes. Quote marks give no exemption.
    return piece.find_first_of("|<>") != std::string::npos;
}

std::string quoted(const char* text) {
    std::string q = "\"";
    q += text;
    q += '"';
    return q;
}

// One conversion, "%-2.2s" and the like, filled with one value.
bool fill(const std::string& flags, long width, long precision, char conv, const CommandValue& v,
          std::string& piece) {
    // The directive is rebuilt from the parsed parts, and a negative width or precision means the
    // template gave none. The template's own h or l is gone by now; integers get an l because the
    // value is a long, so "%05hd" becomes "%05ld".
    std::string directive = "%" + flags;
    if (width >= 0) directive += std::to_string(width);
    if (precision >= 0) directive += "." + std::to_string(precision);
    std::string number;
    const char* text = v.text;
    int n = 0;
    char buf[2 * kLargestField + 64];
    switch (conv) {
        case 's':
            // A number under %s is turned into decimal text first, so precision cuts its digits:
            // 123 under "%.2s" gives "12".
            if (!v.is_text) {
                number = std::to_string(v.number);
                text = number.c_str();
            }
            n = std::snprintf(buf, sizeof buf, (directive + "s").c_str(), text);
            break;
        case 'd':
        case 'i':
            // Without this refusal a text value would print its unused number field, 0, into the
            // command.
            if (v.is_text) return false;
            n = std::snprintf(buf, sizeof buf, (directive + "l" + conv).c_str(), v.number);
            break;
        case 'u':
        case 'x':
        case 'X':
            if (v.is_text) return false;
            n = std::snprintf(buf, sizeof buf, (directive + "l" + conv).c_str(),
                              static_cast<unsigned long>(v.number));
            break;
        case 'c':
            if (v.is_text) return false;
            n = std::snprintf(buf, sizeof buf, (directive + "c").c_str(),
                              static_cast<int>(v.number));
            break;
        default:
            return false;
    }
    if (n < 0) return false;
    // A text longer than the buffer is longer than any command line: keep
    // what fits, the length check refuses it.
    piece.assign(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
    if (static_cast<size_t>(n) >= sizeof buf) piece.append(1, ' ');
    return true;
}

long read_number(const char*& p) {
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Growth stops once n passes 1000, so a long run of digits cannot overflow: "99999"
        // returns 9999, still over the limit. The remaining digits are consumed all the same,
        // leaving p on the character after them.
        if (n <= kLargestField) n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

}  // namespace

bool format_command(char* out, std::size_t size, std::string& why, const char* tmpl,
                    std::span<const CommandValue> values) {
    // Emptied first, so each refusal below leaves an empty line in out.
    if (size > 0) out[0] = 0;
    why.clear();
    if (!tmpl) tmpl = "";
    std::string line;
    auto next = values.begin();
    for (const char* p = tmpl; *p;) {
        if (*p != '%') {
            line += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            line += '%';
            ++p;
            continue;
        }
        // The parts are read in printf's order. The loop tests *p itself because strchr also finds
        // the terminating NUL and would let p run past the template's end.
        std::string flags;
        while (*p && std::strchr("-+ #0", *p)) flags += *p++;
        // For "%-2.2s", flags is "-", and width and precision are both 2. A dot without digits
        // gives precision 0, not -1.
        long width = std::isdigit(static_cast<unsigned char>(*p)) ? read_number(p) : -1;
        long precision = -1;
        if (*p == '.') {
            ++p;
            precision = read_number(p);
        }
        while (*p == 'l' || *p == 'h') ++p;
        char conv = *p;
        // A template ending inside a conversion leaves conv 0; p then stays on the terminator.
        if (conv) ++p;
        if (width > kLargestField || precision > kLargestField) {
            why = "Command not run: the template " + quoted(tmpl) + " asks for too wide a field";
            return false;
        }
        // Too few values is a refusal; values left over at the end are ignored.
        if (next == values.end()) {
            why = "Command not run: the template " + quoted(tmpl) + " needs more values";
            return false;
        }
        const CommandValue& value = *next++;
        std::string piece;
        if (!conv || !fill(flags, width, precision, conv, value, piece)) {
            why = "Command not run: the template " + quoted(tmpl) +
                  " has a conversion it cannot fill";
            return false;
        }
        // Only filled-in pieces are checked, so a pipe or redirection written in the template
        // itself still works.
        if (changes_command(piece)) {
            why = "Command not run: the name " +
                  quoted(value.is_text ? value.text : piece.c_str()) +
                  " holds |, < or >, which would change the command";
            return false;
        }
        line += piece;
    }
    // The extra 1 is the terminator: with size 10, nine characters fit. A size of 0 always ends
    // here, before the copy.
    if (line.size() + 1 > size) {
        why = "Command not run: the command line \"" + line.substr(0, 60) + "...\" is " +
              std::to_string(line.size()) + " characters long; " +
              std::to_string(size > 0 ? size - 1 : 0) + " fit";
        return false;
    }
    std::memcpy(out, line.c_str(), line.size() + 1);
    return true;
}

namespace {
// Null sends refusals to standard error and leaves failed commands unreported here. The pointer is
// kept, not a copy, so the struct must outlive its use.
const CommandFailures* g_failures = nullptr;
}  // namespace

void on_command_failures(const CommandFailures* failures) {
    g_failures = failures;
}

int run_command_list(const char* tmpl, std::initializer_list<CommandValue> values) {
    char line[COMMAND_SIZE];
    std::string why;
    if (!format_command(line, sizeof line, why, tmpl, values)) {
        if (g_failures)
            g_failures->refused(dos::printable(why));
        else
            std::fprintf(stderr, "%s\n", why.c_str());
        // dos::system was not called, so dos::last_outcome says nothing about this command;
        // shell_to_DOS tests for -1 first.
        return -1;
    }
    int result = dos::system(line);
    // Fetched before the callback runs, since the callback is free to run commands of its own.
    dos::Outcome outcome = dos::last_outcome();
    if (g_failures && (outcome.program_failed || outcome.not_run))
        g_failures->failed(outcome.message);
    return result;
}
