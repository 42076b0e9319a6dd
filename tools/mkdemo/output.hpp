// Writing the sample's files: plain files and GOB archives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkdemo/art.hpp"

namespace mkdemo {

bool write_file(const std::filesystem::path& path, const Bytes& bytes);
// Text with LF line ends, as the suite writes text files.
bool write_text(const std::filesystem::path& path, const std::string& text);
// A GOB archive of the entries in the given order. Empty on success, else
// what went wrong.
std::string write_archive(const std::filesystem::path& path, const std::vector<NamedFile>& entries);

}  // namespace mkdemo
