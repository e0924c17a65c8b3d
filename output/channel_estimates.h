#pragma once

// What an analysis file of several channels holds: each channel's PSD and, against the
// reference channel, the cross spectral density, the coherence and the transfer
// functions H1 and H2, as `--estimate=psd,csd,coherence,h1,h2` lists them.

#include <optional>
#include <string>
#include <string_view>

namespace tavelo {

struct ChannelEstimates {
  bool psd = true;
  bool csd = false;
  bool coherence = false;
  bool h1 = false;
  bool h2 = false;

  // Whether any of them compares a channel with the reference.
  bool againstReference() const { return csd || coherence || h1 || h2; }

  friend bool operator==(const ChannelEstimates&, const ChannelEstimates&) = default;
};

// A comma list of the names psd, csd, coherence, h1 and h2 (each at most once counted,
// in any order), or none when it is empty or names anything else.
std::optional<ChannelEstimates> parseEstimates(std::string_view list);

// The list in its canonical order: "psd,csd,coherence,h1,h2" for all of them.
std::string estimatesName(const ChannelEstimates& estimates);

}  // namespace tavelo
