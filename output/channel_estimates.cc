/*
 * Converts between a comma list of estimate names and the flags of ChannelEstimates. Parsing
 * accepts any order, while naming uses one fixed order, so a parsed list may come back rearranged.
 */
#include "output/channel_estimates.h"

namespace tavelo {

std::optional<ChannelEstimates> parseEstimates(std::string_view list) {
  // The PSD is on by default in the struct and is cleared here, so that "csd" alone does not
  // select it as well.
  ChannelEstimates estimates{.psd = false};
  bool any = false;
  while (true) {
    const std::size_t comma = list.find(',');
    // Without a comma, comma is npos and the item is the rest of the list. Names must match
    // exactly; the empty item after the comma in "psd," refuses the whole list.
    const std::string_view item = list.substr(0, comma);
    if (item == "psd")
      estimates.psd = true;
    else if (item == "csd")
      estimates.csd = true;
    else if (item == "coherence")
      estimates.coherence = true;
    else if (item == "h1")
      estimates.h1 = true;
    else if (item == "h2")
      estimates.h2 = true;
    else
      return std::nullopt;
    any = true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (!any) return std::nullopt;
  return estimates;
}

std::string estimatesName(const ChannelEstimates& estimates) {
  std::string text;
  // The comma goes in front of all but the first name: csd and h1 give "csd,h1", and no estimates
  // give an empty text.
  const auto add = [&](bool on, std::string_view name) {
    if (!on) return;
    if (!text.empty()) text += ',';
    text += name;
  };
  add(estimates.psd, "psd");
  add(estimates.csd, "csd");
  add(estimates.coherence, "coherence");
  add(estimates.h1, "h1");
  add(estimates.h2, "h2");
  return text;
}

}  // namespace tavelo
