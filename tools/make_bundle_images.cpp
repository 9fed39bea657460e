// Draws the application bundle's images (navigation bar, row icon, row backgrounds) and
// writes them into the directory given on the command line. Everything is computed from
// fixed numbers, so every run writes the same bytes.

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

namespace velmora {
namespace {

// A colour with channels 0..1; straight alpha everywhere except inside a Canvas.
struct Rgba final {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;
};

constexpr Rgba rgb(int r, int g, int b, double a = 1) {
  return {r / 255.0, g / 255.0, b / 255.0, a};
}

Rgba mix(const Rgba& from, const Rgba& to, double t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

// A pixel buffer that starts fully transparent and is painted with source-over blending.
// Pixels are kept premultiplied so that blending stays a plain weighted sum.
class Canvas final {
 public:
  Canvas(int width, int height)
      : width_(width),
        height_(height),
        pixels_(static_cast<size_t>(width * height), Rgba{0, 0, 0, 0}) {}

  int width() const { return width_; }
  int height() const { return height_; }

  void blend(int x, int y, const Rgba& colour, double coverage) {
    const double alpha = colour.a * std::clamp(coverage, 0.0, 1.0);
    if (alpha <= 0) return;
    Rgba& p = pixels_[static_cast<size_t>(y * width_ + x)];
    const double keep = 1 - alpha;
    p = {colour.r * alpha + p.r * keep, colour.g * alpha + p.g * keep,
         colour.b * alpha + p.b * keep, alpha + p.a * keep};
  }

  // Bytes per pixel: 4 keeps alpha, 3 drops it (for opaque pictures saved as JPEG).
  std::vector<std::uint8_t> bytes(int channels) const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * static_cast<size_t>(channels));
    for (const Rgba& p : pixels_) {
      const double unpremultiply = p.a > 0 ? 1 / p.a : 0;
      const double straight[] = {p.r * unpremultiply, p.g * unpremultiply, p.b * unpremultiply,
                                 p.a};
      for (int c = 0; c < channels; ++c)
        out.push_back(
            static_cast<std::uint8_t>(std::lround(std::clamp(straight[c], 0.0, 1.0) * 255)));
    }
    return out;
  }

 private:
  int width_;
  int height_;
  std::vector<Rgba> pixels_;
};

// Paints each row in rows [top, bottom) across the whole width in the colour that the
// function gives for that row.
void paintRows(Canvas& canvas, int top, int bottom, const std::function<Rgba(int)>& colourOfRow) {
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < canvas.width(); ++x) canvas.blend(x, y, colourOfRow(y), 1);
}

// A vertical gradient over rows [top, bottom), from the first row's colour to the last's.
void paintGradient(Canvas& canvas, int top, int bottom, const Rgba& from, const Rgba& to) {
  const double span = std::max(1, bottom - top - 1);
  paintRows(canvas, top, bottom, [&](int y) { return mix(from, to, (y - top) / span); });
}

using Shape = std::function<bool(double x, double y)>;
using Fill = std::function<Rgba(double y)>;

// Antialiased painting: each pixel is covered by the share of its 8 x 8 sample points
// that fall inside the shape.
void paintShape(Canvas& canvas, const Shape& inside, const Fill& fill) {
  constexpr int kSamples = 8;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
      if (hits > 0) canvas.blend(x, y, fill(y + 0.5), hits / double(kSamples * kSamples));
    }
  }
}

Fill solid(const Rgba& colour) {
  return [colour](double) { return colour; };
}

Fill verticalGradient(double top, double bottom, const Rgba& from, const Rgba& to) {
  return [=](double y) { return mix(from, to, std::clamp((y - top) / (bottom - top), 0.0, 1.0)); };
}

struct Box final {
  double left;
  double top;
  double right;
  double bottom;
};

// Signed distance from a point to a rounded box: negative inside, positive outside.
double roundedBoxDistance(const Box& box, double radius, double x, double y) {
  const double cx = (box.left + box.right) / 2;
  const double cy = (box.top + box.bottom) / 2;
  const double qx = std::abs(x - cx) - ((box.right - box.left) / 2 - radius);
  const double qy = std::abs(y - cy) - ((box.bottom - box.top) / 2 - radius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
         radius;
}

Shape roundedBox(const Box& box, double radius) {
  return [=](double x, double y) { return roundedBoxDistance(box, radius, x, y) <= 0; };
}

Shape shifted(const Shape& shape, double dx, double dy) {
  return [=](double x, double y) { return shape(x - dx, y - dy); };
}

Shape unite(const Shape& a, const Shape& b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}

Shape subtract(const Shape& a, const Shape& b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

// The shape less a rim of the given width along its edge.
Shape eroded(const Shape& shape, double width) {
  return [=](double x, double y) {
    return shape(x - width, y) && shape(x + width, y) && shape(x, y - width) && shape(x, y + width);
  };
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// A ring of radii [inner, outer] around (cx, cy), kept where the angle (degrees, clockwise
// on screen from the positive x axis) lies in [from, from + sweep].
Shape arc(double cx, double cy, double inner, double outer, double from, double sweep) {
  return [=](double x, double y) {
    const double r = std::hypot(x - cx, y - cy);
    if (r < inner || r > outer) return false;
    double angle = std::atan2(y - cy, x - cx) * 180 / std::numbers::pi - from;
    while (angle < 0) angle += 360;
    return angle <= sweep;
  };
}

struct Point final {
  double x;
  double y;
};

Shape triangle(Point a, Point b, Point c) {
  return [=](double x, double y) {
    const auto side = [&](Point p, Point q) {
      return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const double ab = side(a, b);
    const double bc = side(b, c);
    const double ca = side(c, a);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
  };
}

// The handset's glossy bar: a lighter upper half over a darker lower half, a bright top
// line, a dark lower edge at row 43 and a shadow fading out over the 5 rows below the bar.
Canvas drawNavigationBar() {
  constexpr int kBarHeight = 44;
  constexpr int kShadowRows = 5;
  Canvas canvas(320, kBarHeight + kShadowRows);
  paintGradient(canvas, 0, 1, rgb(226, 232, 240), rgb(226, 232, 240));
  paintGradient(canvas, 1, 22, rgb(192, 203, 218), rgb(163, 178, 199));
  paintGradient(canvas, 22, kBarHeight - 1, rgb(145, 162, 186), rgb(128, 147, 174));
  paintGradient(canvas, kBarHeight - 1, kBarHeight, rgb(78, 94, 117), rgb(78, 94, 117));
  paintRows(canvas, kBarHeight, kBarHeight + kShadowRows, [&](int y) {
    const double fade = 1 - (y - kBarHeight + 0.5) / kShadowRows;
    return rgb(0, 0, 0, 0.32 * fade * fade);
  });
  return canvas;
}

// A blue-grey folder with its tab and a sheet showing at the top, and a white circular
// arrow on its front.
Canvas drawBackupIcon() {
  Canvas canvas(48, 48);
  const Shape back = unite(roundedBox({3, 9, 45, 43}, 3), roundedBox({4, 5.5, 21, 13}, 2.5));
  const Shape front = roundedBox({3, 16, 45, 43}, 3);

  const Box shadowBox{3.5, 9, 44.5, 45};
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const double d = roundedBoxDistance(shadowBox, 4, x + 0.5, y + 0.5);
      canvas.blend(x, y, rgb(0, 0, 0, 0.22), std::clamp(1 - d / 2, 0.0, 1.0) * 0.6);
    }

  paintShape(canvas, back, verticalGradient(5.5, 16, rgb(92, 118, 158), rgb(70, 95, 134)));
  paintShape(canvas, subtract(back, shifted(back, 0, 1)), solid(rgb(255, 255, 255, 0.28)));
  paintShape(canvas, roundedBox({7, 11, 41, 24}, 1), solid(rgb(246, 248, 251)));
  paintShape(canvas, shifted(front, 0, -0.8), solid(rgb(40, 55, 80, 0.35)));
  paintShape(canvas, front, verticalGradient(16, 43, rgb(146, 172, 212), rgb(86, 115, 160)));
  paintShape(canvas, subtract(front, shifted(front, 0, 1.2)), solid(rgb(255, 255, 255, 0.55)));
  const Shape folder = unite(back, front);
  paintShape(canvas, subtract(folder, eroded(folder, 0.8)), solid(rgb(38, 52, 76, 0.30)));

  constexpr Point kCentre{24, 30};
  constexpr double kInner = 4.8;
  constexpr double kOuter = 7.4;
  constexpr double kHeadAngle = -40;
  const double mid = (kInner + kOuter) / 2;
  const Point base{kCentre.x + mid * std::cos(radians(kHeadAngle)),
                   kCentre.y + mid * std::sin(radians(kHeadAngle))};
  const Point radial{std::cos(radians(kHeadAngle)), std::sin(radians(kHeadAngle))};
  const Point ahead{radial.y, -radial.x};
  constexpr double kHeadHalfWidth = 4.6;
  constexpr double kHeadLength = 5.2;
  const Shape glyph =
      unite(arc(kCentre.x, kCentre.y, kInner, kOuter, kHeadAngle, 300),
            triangle({base.x + radial.x * kHeadHalfWidth, base.y + radial.y * kHeadHalfWidth},
                     {base.x - radial.x * kHeadHalfWidth, base.y - radial.y * kHeadHalfWidth},
                     {base.x + ahead.x * kHeadLength, base.y + ahead.y * kHeadLength}));
  paintShape(canvas, shifted(glyph, 0, 1), solid(rgb(30, 45, 70, 0.45)));
  paintShape(canvas, glyph, solid(rgb(255, 255, 255)));
  return canvas;
}

// A row background: a one-pixel top line, a vertical gradient, and a one-pixel lower edge.
Canvas drawRowBackground(Rgba topLine, Rgba top, Rgba bottom, Rgba lowerEdge) {
  Canvas canvas(320, 64);
  paintGradient(canvas, 0, 1, topLine, topLine);
  paintGradient(canvas, 1, 63, top, bottom);
  paintGradient(canvas, 63, 64, lowerEdge, lowerEdge);
  return canvas;
}

// A light row: near-white fading to very light grey, with a faint line at its lower edge.
Canvas drawRow() {
  return drawRowBackground(rgb(255, 255, 255), rgb(250, 251, 252), rgb(231, 233, 237),
                           rgb(206, 210, 216));
}

// A selected row in the handset's selection blue, lighter at the top.
Canvas drawSelectedRow() {
  return drawRowBackground(rgb(72, 160, 246), rgb(22, 134, 242), rgb(3, 92, 222), rgb(2, 70, 180));
}

bool writePng(const std::filesystem::path& path, const Canvas& canvas) {
  const auto bytes = canvas.bytes(4);
  return stbi_write_png(path.c_str(), canvas.width(), canvas.height(), 4, bytes.data(),
                        canvas.width() * 4) != 0;
}

bool writeJpg(const std::filesystem::path& path, const Canvas& canvas) {
  constexpr int kQuality = 95;
  const auto bytes = canvas.bytes(3);
  return stbi_write_jpg(path.c_str(), canvas.width(), canvas.height(), 3, bytes.data(), kQuality) !=
         0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bundle_images OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  if (!std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "make_bundle_images: %s is not a directory\n", argv[1]);
    return 1;
  }
  const struct {
    const char* name;
    bool (*write)(const std::filesystem::path&, const Canvas&);
    Canvas (*draw)();
  } images[] = {
      {"navbg.png", writePng, drawNavigationBar},
      {"backupicon.png", writePng, drawBackupIcon},
      {"rowbg.jpg", writeJpg, drawRow},
      {"rowselectionbg.jpg", writeJpg, drawSelectedRow},
  };
  for (const auto& image : images) {
    if (!image.write(dir / image.name, image.draw())) {
      std::fprintf(stderr, "make_bundle_images: cannot write %s\n", (dir / image.name).c_str());
      return 1;
    }
  }
  return 0;
}
