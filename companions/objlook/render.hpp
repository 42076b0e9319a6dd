// A 3D object drawn into a 256-colour picture: filled polygons in their
// palette colours or their textures, lit from the view (two-sided, so that
// objects made either way round show), hidden parts removed by a depth
// buffer; or its edges alone. The object is seen in perspective from a
// fixed distance, turned about its centre.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/model.hpp"
#include "texture/pal.hpp"

namespace objlook {

constexpr int kLevels = 16;  // light levels, 15 the colour itself

struct View {
    double yaw = 0;    // degrees; positive turns the object's front to the right
    double pitch = 0;  // degrees; positive turns its top towards the viewer
    double zoom = 1;
    bool flip_y = false;  // Y taken as growing upwards
    bool wireframe = false;
};

// The object ready to draw: its triangles in one list, its textures' images
// (an object whose texture was not found draws its colours), its palette's
// shades.
class Scene {
  public:
    // textures[i] is the image of model.textures[i] (an empty image when not found).
    Scene(const model::Model& model, const std::vector<model::Image>& textures,
          const texture::Palette& palette);

    // Draws into pixels (width x height, rows from the top), background 0.
    void render(const View& view, int width, int height, std::vector<std::uint8_t>& pixels,
                std::vector<float>& depth) const;

    std::size_t triangles() const { return tris_.size(); }

  private:
    struct Tri {
        std::array<int, 3> v;  // indices into points_
        int colour;
        int texture;                               // index into textures_, or -1
        std::array<std::array<float, 2>, 3> uv{};  // texture pixels
    };
    std::vector<model::Vec3> points_;  // centred on the object's middle
    double radius_ = 1;
    std::vector<Tri> tris_;
    struct Edge {
        int a, b, colour;
    };
    std::vector<Edge> edges_;  // the polygons' sides, in their colours
    std::vector<model::Image> textures_;
    std::array<std::array<std::uint8_t, kLevels>, 256> shade_{};
};

}  // namespace objlook
