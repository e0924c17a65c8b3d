#include "output/indexed_png.h"

namespace tavelo {

std::string indexedPng(const PlotImage&) { return ""; }

std::string base64(std::string_view) { return ""; }

}  // namespace tavelo
