/*
 * Turns window names into specs and back, and computes the n weights a spec stands for.
 * parseWindow splits the text at its colon and looks the name up in kKinds, the table windowName
 * reads the other way, so a kind needs its row there for both. makeWindow answers lengths 0 and 1
 * itself and then hands over to cosineSum, bartlett, kaiser or tukey, which divide by n or by a
 * value made from it and so rely on that.
 */
#include "spectrum/window.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "spectrum/for_chunks.h"

namespace tavelo {
namespace {

struct NamedKind {
  const char* name;
  WindowKind kind;
};

// The array size must grow with the rows. kKnown, the list shown for an unknown name, is separate
// text and needs the same change by hand.
constexpr std::array<NamedKind, 9> kKinds{{{"boxcar", WindowKind::kBoxcar},
                                           {"hann", WindowKind::kHann},
                                           {"hamming", WindowKind::kHamming},
                                           {"blackman", WindowKind::kBlackman},
                                           {"blackmanharris", WindowKind::kBlackmanHarris},
                                           {"flattop", WindowKind::kFlattop},
                                           {"bartlett", WindowKind::kBartlett},
                                           {"kaiser", WindowKind::kKaiser},
                                           {"tukey", WindowKind::kTukey}}};

constexpr const char* kKnown =
    "boxcar, hann, hamming, blackman, blackmanharris, flattop, bartlett, kaiser:BETA, tukey:ALPHA";

// The number must fill the text: for "8x" from_chars stops at the x and the result is empty. It
// also reads "inf" and "nan", which isfinite refuses.
std::optional<double> parseNumber(std::string_view text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The symmetric cosine sum over m points, evaluated as the reference does: the angles
// i * (2 pi / (m - 1)) - pi, and the terms added in order of k.
std::vector<double> cosineSum(std::size_t n, const std::vector<double>& a) {
  const std::size_t m = n + 1;
  // For n = 4 the step is pi/2 and the angles are -pi, -pi/2, 0 and pi/2, so 0.5 + 0.5 cos gives
  // 0, 0.5, 1, 0.5. An index writes only its own w[i].
  const double step = (std::numbers::pi - -std::numbers::pi) / double(m - 1);
  std::vector<double> w(n, 0.0);
  forChunks(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const double angle = double(i) * step + -std::numbers::pi;
      // The first term's cosine is cos(0) = 1 exactly, so the sum starts from a[0].
      double sum = 0.0 + a[0];
      for (std::size_t k = 1; k < a.size(); ++k) sum += a[k] * std::cos(double(k) * angle);
      w[i] = sum;
    }
  });
  return w;
}

std::vector<double> bartlett(std::size_t n) {
  const double last = double(n);  // m - 1 for the m = n + 1 points
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double ramp = 2.0 * double(i) / last;
    // For n = 4 the values are 0, 0.5, 1, 0.5; at the middle both forms give 1.
    w[i] = double(i) <= last / 2.0 ? ramp : 2.0 - ramp;
  }
  return w;
}

std::vector<double> kaiser(std::size_t n, double beta) {
  const double alpha = double(n) / 2.0;
  const double denominator = besselI0(beta);
  std::vector<double> w(n);
  forChunks(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // r runs from -1 at i = 0 to 1 - 2 / n, so the square root gets no negative number. At r =
      // -1 the weight is 1 / besselI0(beta), at r = 0 it is 1.
      const double r = (double(i) - alpha) / alpha;
      w[i] = besselI0(beta * std::sqrt(1.0 - r * r)) / denominator;
    }
  });
  return w;
}

std::vector<double> tukey(std::size_t n, double alpha) {
  // An alpha of 0 must leave here, before the ramps divide by it.
  if (alpha <= 0.0) return std::vector<double>(n, 1.0);
  if (alpha >= 1.0) return cosineSum(n, {0.5, 1.0 - 0.5});
  const std::size_t m = n + 1;
  const double last = double(m - 1);
  // With alpha = 0.5 and n = 8 the width is 2: the first ramp covers 0 to 2, the last starts at 9
  // - 2 - 1 = 6, and 3 to 5 keep the 1.0 they were filled with. As alpha is below 1, width is at
  // most n / 2 and the unsigned start can't wrap.
  const auto width = static_cast<std::size_t>(std::floor(alpha * last / 2.0));
  std::vector<double> w(n, 1.0);
  for (std::size_t i = 0; i <= width && i < n; ++i) {
    w[i] = 0.5 * (1.0 + std::cos(std::numbers::pi * (-1.0 + 2.0 * double(i) / alpha / last)));
  }
  for (std::size_t i = m - width - 1; i < n; ++i) {
    w[i] = 0.5 * (1.0 + std::cos(std::numbers::pi * (-2.0 / alpha + 1.0 + 2.0 * double(i) / alpha / last)));
  }
  return w;
}

}  // namespace

WindowParse parseWindow(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Without a colon, npos as the length takes the whole text.
  const std::string_view name = text.substr(0, colon);
  for (const NamedKind& known : kKinds) {
    if (name != known.name) continue;
    WindowSpec spec{known.kind, 0.0};
    const bool takes = windowHasParameter(known.kind);
    if (!takes) {
      if (colon != std::string_view::npos) return {std::nullopt, std::string(name) + " takes no parameter"};
      return {spec, {}};
    }
    const char* what = known.kind == WindowKind::kKaiser ? "BETA" : "ALPHA";
    if (colon == std::string_view::npos) {
      return {std::nullopt, std::string(name) + " needs a parameter: " + std::string(name) + ":" + what};
    }
    const std::optional<double> value = parseNumber(text.substr(colon + 1));
    const bool kaiserWindow = known.kind == WindowKind::kKaiser;
    const double high = kaiserWindow ? 700.0 : 1.0;
    if (!value || *value < 0.0 || *value > high) {
      return {std::nullopt, std::string(name) + "'s " + what + " must be a number from 0 to " +
                                (kaiserWindow ? "700" : "1") + ", not \"" + std::string(text.substr(colon + 1)) + "\""};
    }
    spec.parameter = *value;
    return {spec, {}};
  }
  return {std::nullopt, "unknown window \"" + std::string(text) + "\" (known: " + kKnown + ")"};
}

const char* windowName(WindowKind kind) {
  for (const NamedKind& known : kKinds) {
    if (known.kind == kind) return known.name;
  }
  return "boxcar";
}

bool windowHasParameter(WindowKind kind) { return kind == WindowKind::kKaiser || kind == WindowKind::kTukey; }

std::string windowText(const WindowSpec& spec) {
  std::string text = windowName(spec.kind);
  if (!windowHasParameter(spec.kind)) return text;
  char buffer[32];
  // Without a precision to_chars writes the shortest digits that read back as the same double,
  // which fit in 32 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, spec.parameter);
  return text + ":" + std::string(buffer, result.ptr);
}

std::vector<double> makeWindow(const WindowSpec& spec, std::size_t n) {
  if (n <= 1) return std::vector<double>(n, 1.0);
  switch (spec.kind) {
    case WindowKind::kBoxcar: return std::vector<double>(n, 1.0);
    case WindowKind::kHann: return cosineSum(n, {0.5, 1.0 - 0.5});
    case WindowKind::kHamming: return cosineSum(n, {0.54, 1.0 - 0.54});
    case WindowKind::kBlackman: return cosineSum(n, {0.42, 0.5, 0.08});
    case WindowKind::kBlackmanHarris: return cosineSum(n, {0.35875, 0.48829, 0.14128, 0.01168});
    case WindowKind::kFlattop: return cosineSum(n, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368});
    case WindowKind::kBartlett: return bartlett(n);
    case WindowKind::kKaiser: return kaiser(n, spec.parameter);
    case WindowKind::kTukey: return tukey(n, spec.parameter);
  }
  return std::vector<double>(n, 1.0);
}

double besselI0(double x) {
  const double quarterSquare = x * x / 4.0;
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 1000; ++k) {
    // Term k is the one before times (x / 2)^2 / k^2; for x = 2 they are 1, 1, 1/4, 1/36.
    term *= quarterSquare / (double(k) * double(k));
    sum += term;
    // An x of 0 makes the first added term 0 and ends here with a sum of 1.
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace tavelo
