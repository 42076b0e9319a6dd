// Triangles rasterised with edge functions, row by row over the span their
// edges leave, depth and texture coordinates interpolated in perspective.
#include "companions/objlook/render.hpp"

#include <algorithm>
#include <cmath>

namespace objlook {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The camera stands this many radii from the object's middle, and the
// object's radius spans this part of the screen's height at zoom 1.
constexpr double kDistance = 3;
constexpr double kFill = 0.4;
// Light from the view: never darker than this.
constexpr double kAmbient = 0.3;

struct Screen {
    float x, y, w;  // w: 1 / depth
};

// A screen coordinate kept within 0 to size - 1 before it becomes an int.
int clamp_to(float v, int size) {
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size - 1)));
}

// A texture coordinate in pixels as a pixel of a texture `size` pixels
// across, the texture repeating; kept to an int's range first.
int wrap_to(float v, int size) {
    const int i = static_cast<int>(std::floor(std::clamp(v, -1e9f, 1e9f))) % size;
    return i < 0 ? i + size : i;
}

// A line of colour between two points, only its pixels on the picture set.
void line(const Screen& a, const Screen& b, std::uint8_t colour, int width, int height,
          std::vector<std::uint8_t>& pixels) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float span = std::max(std::fabs(dx), std::fabs(dy));
    // Steps bounded by the screen: a line far beyond it is cut to its part on it.
    const int steps = static_cast<int>(std::min(span, 4.0f * (width + height))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float x = a.x + dx * t, y = a.y + dy * t;
        if (x < 0 || y < 0 || x >= static_cast<float>(width) || y >= static_cast<float>(height))
            continue;
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] = colour;
    }
}

// The pixels of row py that can lie inside the triangle: where each
// barycentric weight, linear along the row, is not negative. A pixel more
// on each side absorbs rounding; the weights are still tested pixel by
// pixel, so that this only spares a long thin triangle its bounding box.
// False when no pixel of [from, to] can be inside.
bool row_span(const Screen& a, const Screen& b, const Screen& c, float py, int& from, int& to) {
    double lo = from, hi = to;
    // Each weight's edge: the side of the line through p and q that holds r.
    const Screen* corners[3][3] = {{&b, &c, &a}, {&c, &a, &b}, {&a, &b, &c}};
    for (const auto& e : corners) {
        const Screen &p = *e[0], &q = *e[1], &r = *e[2];
        // The cross product of (q - p) and (pixel - p), by the pixel's x:
        // k * x + m; r's sign is the inside's.
        const double k = -(static_cast<double>(q.y) - p.y);
        const double m = (static_cast<double>(q.x) - p.x) * (py - p.y) + (q.y - p.y) * (p.x + 0.0);
        const double side = (static_cast<double>(q.x) - p.x) * (r.y - p.y) -
                            (static_cast<double>(q.y) - p.y) * (r.x - p.x);
        const double kk = side > 0 ? k : -k, mm = side > 0 ? m : -m;
        // kk * (x + 0.5) + mm >= 0 for the pixel at x.
        if (kk == 0) {
            if (mm < 0) return false;
            continue;
        }
        const double edge = -mm / kk - 0.5;
        if (!std::isfinite(edge)) continue;
        if (kk > 0)
            lo = std::max(lo, std::floor(edge) - 1);
        else
            hi = std::min(hi, std::ceil(edge) + 1);
    }
    if (lo > hi) return false;
    from = static_cast<int>(lo), to = static_cast<int>(hi);
    return true;
}

}  // namespace

Scene::Scene(const model::Model& model, const std::vector<model::Image>& textures,
             const texture::Palette& palette)
    : textures_(textures) {
    model::Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const model::Object& o : model.objects)
        for (const model::Vec3& v : o.vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
    const model::Vec3 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    double r2 = 0;
    for (const model::Object& o : model.objects) {
        const int base = static_cast<int>(points_.size());
        for (const model::Vec3& v : o.vertices) {
            const model::Vec3 p{v.x - mid.x, v.y - mid.y, v.z - mid.z};
            r2 = std::max(r2, p.x * p.x + p.y * p.y + p.z * p.z);
            points_.push_back(p);
        }
        const bool has_image = o.texture >= 0 &&
                               static_cast<std::size_t>(o.texture) < textures_.size() &&
                               textures_[static_cast<std::size_t>(o.texture)].width > 0;
        for (const model::Polygon& p : o.polygons) {
            const bool textured = has_image && p.textured() && p.has_uv;
            const model::Image* image =
                textured ? &textures_[static_cast<std::size_t>(o.texture)] : nullptr;
            for (int k = 0; k < p.corners; ++k)
                edges_.push_back({base + p.vertex[static_cast<std::size_t>(k)],
                                  base + p.vertex[static_cast<std::size_t>((k + 1) % p.corners)],
                                  p.colour});
            for (int k = 1; k + 1 < p.corners; ++k) {
                Tri t;
                const int c[3] = {0, k, k + 1};
                for (int i = 0; i < 3; ++i) {
                    t.v[static_cast<std::size_t>(i)] =
                        base + p.vertex[static_cast<std::size_t>(c[i])];
                    if (image) {
                        const auto& uv =
                            o.uvs[static_cast<std::size_t>(p.uv[static_cast<std::size_t>(c[i])])];
                        t.uv[static_cast<std::size_t>(i)] = {
                            static_cast<float>(uv[0] * image->width),
                            static_cast<float>(uv[1] * image->height)};
                    }
                }
                t.colour = p.colour;
                t.texture = image ? o.texture : -1;
                tris_.push_back(t);
            }
        }
    }
    radius_ = r2 > 0 ? std::sqrt(r2) : 1;
    // Each colour at each light level: the palette's nearest entry to it,
    // the lowest index on a tie.
    for (int c = 0; c < 256; ++c)
        for (int l = 0; l < kLevels; ++l) {
            const auto& e = palette[static_cast<std::size_t>(c)];
            const double f = static_cast<double>(l) / (kLevels - 1);
            const double r = e.red * f, g = e.green * f, b = e.blue * f;
            int best = c;
            double best_d = 1e300;
            if (l == kLevels - 1) {
                shade_[static_cast<std::size_t>(c)][static_cast<std::size_t>(l)] =
                    static_cast<std::uint8_t>(c);
                continue;
            }
            for (int k = 0; k < 256; ++k) {
                const auto& q = palette[static_cast<std::size_t>(k)];
                const double d = (q.red - r) * (q.red - r) + (q.green - g) * (q.green - g) +
                                 (q.blue - b) * (q.blue - b);
                if (d < best_d) best_d = d, best = k;
            }
            shade_[static_cast<std::size_t>(c)][static_cast<std::size_t>(l)] =
                static_cast<std::uint8_t>(best);
        }
}

void Scene::render(const View& view, int width, int height, std::vector<std::uint8_t>& pixels,
                   std::vector<float>& depth) const {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels.assign(n, 0);
    depth.assign(n, 0.0f);  // 1 / depth: 0 is infinitely far
    if (width <= 0 || height <= 0) return;
    const double yaw = view.yaw * kPi / 180, pitch = view.pitch * kPi / 180;
    const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const double distance = kDistance * radius_;
    const double focal = kFill * height * (distance - radius_) / radius_ * view.zoom;
    const double up_sign = view.flip_y ? 1 : -1;  // the game's Y grows downwards
    // Camera space: X right, Y up, Z away from the viewer.
    std::vector<model::Vec3> cam(points_.size());
    std::vector<Screen> scr(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const model::Vec3& p = points_[i];
        const double x0 = p.x, y0 = up_sign * p.y, z0 = p.z;
        // Yaw about the vertical axis: the front (-Z) turns towards +X.
        const double x1 = x0 * cy - z0 * sy, z1 = x0 * sy + z0 * cy;
        // Pitch about the horizontal axis: the top (+Y) turns towards -Z.
        const double y2 = y0 * cp + z1 * sp, z2 = -y0 * sp + z1 * cp;
        cam[i] = {x1, y2, z2 + distance};
        const double w = 1 / cam[i].z;
        scr[i] = {static_cast<float>(width / 2.0 + focal * x1 * w),
                  static_cast<float>(height / 2.0 - focal * y2 * w), static_cast<float>(w)};
    }
    if (view.wireframe) {
        for (const Edge& e : edges_)
            line(scr[static_cast<std::size_t>(e.a)], scr[static_cast<std::size_t>(e.b)],
                 static_cast<std::uint8_t>(e.colour), width, height, pixels);
        return;
    }
    for (const Tri& t : tris_) {
        const Screen& a = scr[static_cast<std::size_t>(t.v[0])];
        const Screen& b = scr[static_cast<std::size_t>(t.v[1])];
        const Screen& c = scr[static_cast<std::size_t>(t.v[2])];
        const model::Vec3& p0 = cam[static_cast<std::size_t>(t.v[0])];
        const model::Vec3& p1 = cam[static_cast<std::size_t>(t.v[1])];
        const model::Vec3& p2 = cam[static_cast<std::size_t>(t.v[2])];
        const model::Vec3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const model::Vec3 e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const model::Vec3 nrm{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                              e1.x * e2.y - e1.y * e2.x};
        const double len = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
        // Light along the view: the normal's share of the view's axis, either side.
        const double facing = len > 0 ? std::fabs(nrm.z) / len : 0;
        const int level =
            static_cast<int>(std::lround((kAmbient + (1 - kAmbient) * facing) * (kLevels - 1)));
        const auto& shades = shade_[static_cast<std::size_t>(t.colour)];
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (!(std::fabs(area) > 1e-9f)) continue;
        const int x0 = clamp_to(std::floor(std::min({a.x, b.x, c.x})), width);
        const int x1 = clamp_to(std::ceil(std::max({a.x, b.x, c.x})), width);
        const int y0 = clamp_to(std::floor(std::min({a.y, b.y, c.y})), height);
        const int y1 = clamp_to(std::ceil(std::max({a.y, b.y, c.y})), height);
        if (x0 > x1 || y0 > y1) continue;
        const model::Image* image =
            t.texture >= 0 ? &textures_[static_cast<std::size_t>(t.texture)] : nullptr;
        const float inv = 1 / area;
        for (int y = y0; y <= y1; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            int from = x0, to = x1;
            if (!row_span(a, b, c, py, from, to)) continue;
            for (int x = from; x <= to; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                // Barycentric weights of the pixel's centre.
                const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
                const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
                const float wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const float w = wa * a.w + wb * b.w + wc * c.w;
                float& d = depth[row + static_cast<std::size_t>(x)];
                if (w <= d) continue;
                d = w;
                int colour = t.colour;
                if (image) {
                    const float u =
                        (wa * t.uv[0][0] * a.w + wb * t.uv[1][0] * b.w + wc * t.uv[2][0] * c.w) / w;
                    const float v =
                        (wa * t.uv[0][1] * a.w + wb * t.uv[1][1] * b.w + wc * t.uv[2][1] * c.w) / w;
                    int tx = wrap_to(u, image->width), ty = wrap_to(v, image->height);
                    colour = image->at(tx, ty);
                    pixels[row + static_cast<std::size_t>(x)] =
                        shade_[static_cast<std::size_t>(colour)][static_cast<std::size_t>(level)];
                } else {
                    pixels[row + static_cast<std::size_t>(x)] =
                        shades[static_cast<std::size_t>(level)];
                }
            }
        }
    }
}

}  // namespace objlook
