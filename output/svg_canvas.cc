#include "output/svg_canvas.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "output/indexed_png.h"

namespace tavelo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// A well-formed UTF-8 sequence at the start of a text: its length (0 for none) and the
// character it encodes.
struct Utf8Character {
  std::size_t length = 0;
  std::uint32_t code = 0;
};

Utf8Character utf8Character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return {};
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF are no characters.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
  return {length, code};
}

// The control characters: C0 (but the tab), DEL and C1. XML 1.0 refuses C0, and C1 is
// refused by XML 1.1 and shows nothing anywhere.
bool isControl(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// U+FDD0 to U+FDEF and the last two code points of every plane. XML refuses U+FFFE and
// U+FFFF; the others are no text either, so none of them is written.
bool isNoncharacter(std::uint32_t code) { return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFEu) == 0xFFFEu; }

std::string colourText(PlotColour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

}  // namespace

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character c = utf8Character(text);
    if (c.length == 0) {
      // A byte that starts no character: one replacement character for it.
      out += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    switch (c.code) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\t': out += ' '; break;  // a tab reads as a blank
      default:
        if (isNoncharacter(c.code))
          out += kReplacement;
        else if (!isControl(c.code))
          out.append(text.substr(0, c.length));
    }
    text.remove_prefix(c.length);
  }
  return out;
}

SvgCanvas::SvgCanvas(int width, int height) : width_(width), height_(height) {}

std::string SvgCanvas::document() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width_) +
         "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " + std::to_string(width_) + " " +
         std::to_string(height_) + "\" font-family=\"" + std::string(kPlotFontFamily) + ", sans-serif\" font-size=\"" +
         std::to_string(static_cast<int>(kPlotFontSize)) + "\">\n";
  out += body_;
  if (clipping_) out += "</g>\n";
  out += "</svg>\n";
  return out;
}

void SvgCanvas::number(double value) {
  if (!std::isfinite(value)) value = 0.0;
  // Two decimals are a hundredth of a pixel; trailing zeros are left out.
  const double rounded = std::round(value * 100.0) / 100.0;
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, rounded == 0.0 ? 0.0 : rounded, std::chars_format::fixed, 2);
  char* end = result.ptr;
  while (end > text && end[-1] == '0') --end;
  if (end > text && end[-1] == '.') --end;
  body_.append(text, end);
}

void SvgCanvas::points(std::span<const PlotPoint> list) {
  body_ += " points=\"";
  bool first = true;
  for (const PlotPoint& p : list) {
    if (!first) body_ += ' ';
    first = false;
    number(p.x);
    body_ += ',';
    number(p.y);
  }
  body_ += '"';
}

void SvgCanvas::stroke(const PlotPen& pen) {
  body_ += " fill=\"none\" stroke=\"" + colourText(pen.colour) + "\" stroke-width=\"";
  number(pen.width);
  body_ += '"';
  if (pen.dashed) body_ += " stroke-dasharray=\"4 3\"";
}

void SvgCanvas::placement(const PlotRect& rect) {
  body_ += " x=\"";
  number(rect.left);
  body_ += "\" y=\"";
  number(rect.top);
  body_ += "\" width=\"";
  number(rect.width);
  body_ += "\" height=\"";
  number(rect.height);
  body_ += '"';
}

void SvgCanvas::openRect(const PlotRect& rect) {
  body_ += "<rect";
  placement(rect);
}

void SvgCanvas::fillRectangle(const PlotRect& rect, PlotColour colour) {
  openRect(rect);
  body_ += " fill=\"" + colourText(colour) + "\"/>\n";
}

void SvgCanvas::strokeRectangle(const PlotRect& rect, const PlotPen& pen) {
  openRect(rect);
  stroke(pen);
  body_ += "/>\n";
}

void SvgCanvas::line(PlotPoint from, PlotPoint to, const PlotPen& pen) {
  body_ += "<line x1=\"";
  number(from.x);
  body_ += "\" y1=\"";
  number(from.y);
  body_ += "\" x2=\"";
  number(to.x);
  body_ += "\" y2=\"";
  number(to.y);
  body_ += '"';
  stroke(pen);
  body_ += "/>\n";
}

void SvgCanvas::polyline(std::span<const PlotPoint> list, const PlotPen& pen) {
  if (list.size() < 2) return;
  body_ += "<polyline";
  points(list);
  stroke(pen);
  body_ += " stroke-linejoin=\"round\"/>\n";
}

void SvgCanvas::fillPolygon(std::span<const PlotPoint> list, PlotColour colour) {
  if (list.size() < 3) return;
  body_ += "<polygon";
  points(list);
  body_ += " fill=\"" + colourText(colour) + "\"/>\n";
}

void SvgCanvas::text(PlotPoint at, std::string_view text, TextAnchor anchor, PlotColour colour, bool upwards) {
  if (text.empty()) return;
  body_ += "<text x=\"";
  number(at.x);
  body_ += "\" y=\"";
  number(at.y);
  body_ += '"';
  if (anchor == TextAnchor::middle) body_ += " text-anchor=\"middle\"";
  if (anchor == TextAnchor::end) body_ += " text-anchor=\"end\"";
  body_ += " fill=\"" + colourText(colour) + '"';
  if (textSize_ != kPlotFontSize) {
    body_ += " font-size=\"";
    number(textSize_);
    body_ += '"';
  }
  if (upwards) {
    body_ += " transform=\"rotate(-90 ";
    number(at.x);
    body_ += ' ';
    number(at.y);
    body_ += ")\"";
  }
  body_ += '>' + escapeXml(text) + "</text>\n";
}

void SvgCanvas::image(const PlotRect& rect, const PlotImage& image) {
  const std::string png = indexedPng(image);
  if (png.empty()) return;
  // The cells as one PNG in a data URI: far smaller than a rectangle per cell, and
  // drawn with sharp edges (no smoothing between cells).
  body_ += "<image xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  placement(rect);
  body_ += " preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\"";
  body_ += " xlink:href=\"data:image/png;base64,";
  body_ += base64(png);
  body_ += "\"/>\n";
}

void SvgCanvas::setTextSize(double pixels) { textSize_ = pixels; }

void SvgCanvas::beginClip(const PlotRect& rect) {
  endClip();
  const std::string id = "clip" + std::to_string(++clips_);
  body_ += "<clipPath id=\"" + id + "\"><rect";
  placement(rect);
  body_ += "/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
  clipping_ = true;
}

void SvgCanvas::endClip() {
  if (!clipping_) return;
  body_ += "</g>\n";
  clipping_ = false;
}

}  // namespace tavelo
