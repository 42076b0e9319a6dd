// What 3do2obj and lev2obj share: the palette found, texture materials with
// their PNG pictures written beside the OBJ, and the OBJ and MTL written.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "model/model.hpp"
#include "model/obj.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "texture/pal.hpp"
#include "texture/png_out.hpp"

namespace companions {

// A palette of greys, for an export without its palette.
inline texture::Palette grey_palette() {
    texture::Palette p;
    for (int i = 0; i < texture::PAL_ENTRIES; ++i)
        p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i >> 2),
                                          static_cast<std::uint8_t>(i >> 2),
                                          static_cast<std::uint8_t>(i >> 2)};
    return p;
}

// The palette given, else `named` looked for in dir and then in the current
// directory; greys (said so on standard error) when none is found.
inline texture::Palette find_palette(const char* program, const std::string& given,
                                     const std::string& named, const std::string& dir) {
    texture::Palette p;
    if (!given.empty()) {
        if (texture::read_pal_file(given, p)) return p;
        std::fprintf(stderr, "%s: cannot read the palette %s: colours in grey\n", program,
                     dos::printable(given).c_str());
        return grey_palette();
    }
    if (!named.empty() && named.find_first_of("/\\:") == std::string::npos)
        for (const std::string& d : {dir, std::string()})
            if (dos::is_regular_file(d + named) && texture::read_pal_file(d + named, p)) return p;
    std::fprintf(stderr, "%s: the palette %s is not found: colours in grey\n", program,
                 named.empty() ? "(none named)" : dos::printable(named).c_str());
    return grey_palette();
}

// Texture materials, one a texture name: each BM found is written once as
// a PNG beside the OBJ and its material names it; a texture not found (said
// so once) gets no material, and its faces keep their colour.
class Textures {
  public:
    Textures(const char* program, const std::string& source_dir, const std::string& out_dir,
             const texture::Palette& palette)
        : program_(program), source_dir_(source_dir), out_dir_(out_dir), palette_(palette) {}

    // The material index for the texture, or -1; its size in width and height.
    int material(model::Mesh& mesh, const std::string& name, int* width = nullptr,
                 int* height = nullptr) {
        // Names that differ in case alone are one file, as DOS finds them.
        std::string bm = name;
        for (char& c : bm)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        auto it = known_.find(bm);
        if (it == known_.end()) it = known_.emplace(bm, load(mesh, bm)).first;
        if (width) *width = it->second.width;
        if (height) *height = it->second.height;
        return it->second.material;
    }
    bool failed() const { return failed_; }

  private:
    struct Known {
        int material = -1;
        int width = 0, height = 0;
    };

    Known load(model::Mesh& mesh, const std::string& bm) {
        Known k;
        const std::string found = model::find_texture(bm, source_dir_);
        model::Image image;
        if (found.empty() || !model::read_bm(found, image)) {
            std::fprintf(stderr,
                         "%s: texture %s not found or damaged: its faces keep their colour\n",
                         program_, dos::printable(bm).c_str());
            return k;
        }
        const std::string::size_type dot = bm.find_last_of('.');
        const std::string stem =
            unused_stem(model::obj_name(dot == std::string::npos ? bm : bm.substr(0, dot)));
        const std::string png = stem + ".png";
        if (!texture::write_png(out_dir_ + png, image.width, image.height, image.pixels.data(),
                                palette_)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program_,
                         dos::printable(out_dir_ + png).c_str());
            failed_ = true;
            return k;
        }
        k.material = mesh.material("texture_" + stem, [&] {
            model::Material m;
            m.texture = png;
            return m;
        });
        k.width = image.width, k.height = image.height;
        return k;
    }

    // Names that OBJ takes turn some characters into _, so that two textures
    // (A$B.BM, A_B.BM) could come to one picture and one material: the
    // later gets the first free NAME_2, NAME_3... Compared as DOS compares
    // names, without regard to case.
    std::string unused_stem(const std::string& stem) {
        auto folded = [](std::string n) {
            for (char& c : n) c = dos::fold(c);
            return n;
        };
        std::string name = stem;
        int& next = next_suffix_[folded(stem)];
        while (stems_.contains(folded(name))) {
            next = std::max(next + 1, 2);
            name = stem + "_" + std::to_string(next);
        }
        stems_.insert(folded(name));
        return name;
    }

    const char* program_;
    std::string source_dir_, out_dir_;
    const texture::Palette& palette_;
    std::map<std::string, Known> known_;
    std::set<std::string> stems_;
    std::map<std::string, int> next_suffix_;
    bool failed_ = false;
};

// The OBJ and, beside it, its MTL. False after the message when one cannot
// be written.
inline bool write_obj(const char* program, const std::string& obj, const model::Mesh& mesh) {
    const std::string mtl = model::mtl_name(obj);
    const std::string mtl_file = mtl.substr(model::directory_of(mtl).size());
    const std::string o = model::obj_text(mesh, mtl_file), m = model::mtl_text(mesh);
    for (const auto& [name, text] : {std::pair{&mtl, &m}, std::pair{&obj, &o}}) {
        if (!dos::write_whole_file(*name, *text)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, dos::printable(*name).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace companions
