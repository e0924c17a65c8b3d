/*
 * Includes the XPM array inside the unnamed namespace, which keeps its name local, and exposes it
 * as a span.
 */
#include "resources/icon.h"

namespace tavelo::resources {
namespace {
#include "resources/tavelo_icon.xpm"
}  // namespace

std::span<const char* const> iconXpm() { return tavelo_icon_xpm; }

}  // namespace tavelo::resources
