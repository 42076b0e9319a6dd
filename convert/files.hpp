// What the picture converters share: their exit codes, reading inputs whole
// and bounded, writing outputs through the one writer, names, and batches
// (a directory in, one output per file into a directory out).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "texture/pal.hpp"

namespace convert {

// Exit codes: 0 done, 1 usage, 2 an input that cannot be read, 3 an input
// damaged or refused (nothing written; in a batch, any file that failed),
// 4 an output that cannot be written.
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_UNREADABLE = 2;
constexpr int EXIT_DAMAGED = 3;
constexpr int EXIT_CANNOT_WRITE = 4;

// Inputs larger than this are refused.
constexpr long kMaxInput = 64L << 20;

// An error line "PROGRAM: TEXT" on standard error; returns code.
int fail(const char* program, int code, const std::string& text);
// A warning line "PROGRAM: warning: TEXT" on standard error.
void warn(const char* program, const std::string& text);

// The whole of a regular file of at most max bytes. False (after the error
// line) when it is missing or cannot be read whole, or is larger.
bool read_input(const char* program, std::string_view name, std::vector<std::uint8_t>& out,
                long max = kMaxInput);
// Writes the file whole through the writer (a failure leaves the old file):
// 0, or EXIT_CANNOT_WRITE after "cannot write NAME". Bytes that are empty
// stand for an encoding that failed, and are not written either.
int write_result(const char* program, std::string_view name, std::span<const std::uint8_t> bytes);
// A PAL palette as the texture programs read it; false (after the error
// line) when it cannot be read.
bool read_palette(const char* program, std::string_view name, texture::Palette& pal);

// The settings file the converters read their colour weights from.
constexpr const char* kIni = "BRELK.INI";

// dir joined with name: with a backslash for a DOS-form dir, else a slash.
std::string join(std::string_view dir, std::string_view name);
// The last part of a path (after / or \).
std::string_view base_name(std::string_view path);
// The name without its extension ("WALL.BM" -> "WALL").
std::string_view stem(std::string_view name);
// The stem of name with the extension ext ("fme"), upper case when the stem
// holds no lower-case letter ("TORCH.png" -> "TORCH.FME"), else lower.
std::string with_extension(std::string_view name, std::string_view ext);
// True when the name ends in ext (".png"), in any case.
bool has_extension(std::string_view name, std::string_view ext);

// A batch: each regular file of in_dir whose name ends in one of the
// extensions, converted by convert(input, output) into out_dir (made when
// missing) under out_name(file name). Every failure is reported by
// convert; the batch goes on. 0 when all went, EXIT_DAMAGED when any
// failed, EXIT_CANNOT_WRITE when out_dir cannot be made.
int batch(const char* program, std::string_view in_dir, std::string_view out_dir,
          std::initializer_list<std::string_view> extensions,
          const std::function<std::string(std::string_view)>& out_name,
          const std::function<int(const std::string&, const std::string&)>& convert);

// The whole of a converter "NAME in palette.pal out.png", or of the batch
// "NAME indir palette.pal outdir" over the files ending in `extension`, each
// written as NAME.png: convert_one(input, palette, output) converts one.
// The usage line is `usage`. Its exit code.
int picture_writer_main(const char* program, int argc, char** argv, const char* usage,
                        std::string_view extension,
                        int (*convert_one)(const std::string&, const texture::Palette&,
                                           const std::string&));

// A name of a directory's listing that a batch reads and writes under: no
// separator of either form, no drive colon, no control character, not "."
// or "..". Others are reported by the batches and left alone.
bool is_plain_name(std::string_view name);

// True when the option `name` is among args (and then removed from them).
bool take_option(std::vector<std::string>& args, std::string_view name);
// The arguments after the program's name; false (after the usage line)
// when one is "-".
bool arguments(const char* program, int argc, char** argv, std::vector<std::string>& args);
// A decimal int, all of text; false otherwise.
bool parse_int(std::string_view text, int& value);

}  // namespace convert
