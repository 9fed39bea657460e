#pragma once

namespace velmora {

class JsonWriter;

// A colour as red, green, blue and alpha, each from 0 to 1. A value type: views hold an
// optional colour, where no colour means nothing is drawn.
class UIColor final {
 public:
  constexpr UIColor(float red, float green, float blue, float alpha)
      : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

  static UIColor colorWithRed(float red, float green, float blue, float alpha) {
    return UIColor(red, green, blue, alpha);
  }
  static UIColor clearColor() { return UIColor(0, 0, 0, 0); }
  static UIColor whiteColor() { return UIColor(1, 1, 1, 1); }
  static UIColor blackColor() { return UIColor(0, 0, 0, 1); }
  static UIColor lightGrayColor() { return UIColor(2.0f / 3, 2.0f / 3, 2.0f / 3, 1); }
  static UIColor grayColor() { return UIColor(0.5f, 0.5f, 0.5f, 1); }
  static UIColor darkGrayColor() { return UIColor(1.0f / 3, 1.0f / 3, 1.0f / 3, 1); }
  static UIColor redColor() { return UIColor(1, 0, 0, 1); }
  static UIColor blueColor() { return UIColor(0, 0, 1, 1); }

  float red() const { return red_; }
  float green() const { return green_; }
  float blue() const { return blue_; }
  float alpha() const { return alpha_; }

  bool operator==(const UIColor&) const = default;

  // [r, g, b, a] for the screen model.
  void writeTo(JsonWriter& json) const;

 private:
  float red_;
  float green_;
  float blue_;
  float alpha_;
};

}  // namespace velmora
