#pragma once

// Estimates of several channels read together, with scipy.signal's names and meanings:
// the power spectral density of every channel (welch, or the periodogram of the whole
// record) and, against a reference channel x, the cross spectral density csd(x, y) = Pxy
// of every other channel y, from the same segments:
//   Pxy[k] = conj(X[k]) Y[k] * scale, doubled as the densities are (every bin but DC and
//            an even nfft's Nyquist), averaged over the segments,
// with X and Y the transforms of the detrended, windowed segments of x and y and scale
// the density's or the spectrum's, as for the PSD (spectral_density.h). The median
// average of a cross density is the median of its real parts and of its imaginary
// parts, each divided by the same bias as the PSD's.
//
// From these: the magnitude-squared coherence |Pxy|^2 / (Pxx Pyy) and the transfer
// functions from x to y, H1 = Pxy / Pxx and H2 = Pyy / Pyx = Pyy / conj(Pxy). The mean's
// coherence lies from 0 to 1; medians are not bound so, and the median's coherence may
// come out above 1 where the channels are nearly coherent.
//
// Every channel's PSD is the one periodogram() or WelchStream gives for that channel
// alone, bit for bit. Each segment of each channel is transformed once; the cross terms
// come from those transforms.
//
// Memory that cannot be had is never thrown out of these functions: the outcome says
// noMemory.

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spectrum/spectral_density.h"

namespace tavelo {

struct ChannelsResult {
  // The frequencies and what was computed, as a one-channel result says them; its values
  // are empty and its Parseval numbers are the first channel's.
  SpectralResult common;
  // Per channel, in the channels' order (the reference included).
  std::vector<std::vector<double>> psd;
  std::vector<double> parsevalIntegral;    // per channel, as SpectralResult's
  std::vector<double> parsevalMeanSquare;  // per channel, as SpectralResult's
  std::optional<std::size_t> reference;    // the reference channel's index, if any
  // Per channel: Pxy against the reference; empty for the reference itself and for every
  // channel when there is no reference.
  std::vector<std::vector<std::complex<double>>> csd;
};

// One channel's PSD as a whole SpectralResult: common with that channel's values and
// Parseval numbers.
SpectralResult channelSpectrum(const ChannelsResult& result, std::size_t channel);

struct ChannelsOutcome {
  std::optional<ChannelsResult> result;
  std::string error;  // when result is empty: why, in the estimate's words
  // Memory ran out (error then says so too): the caller reports it as its own
  // no-memory message.
  bool noMemory = false;
};

// Why a channel count and reference cannot be estimated (no channel; a reference that is
// not one of the channels; a reference without a second channel), or none.
std::optional<std::string> checkChannels(std::size_t channels, std::optional<std::size_t> reference);

// The periodogram of every channel, each channels[c][0..count) of the same count (else
// "the channels differ in length"): one segment of the whole record with the options'
// window, as periodogram() takes it (an nfft below the count uses the first nfft values).
ChannelsOutcome channelsPeriodogram(std::span<const std::span<const double>> channels,
                                    std::optional<std::size_t> reference, const SpectralOptions& options);

// Welch's estimates of whole records of the same length, through ChannelsWelchStream.
ChannelsOutcome channelsWelch(std::span<const std::span<const double>> channels, std::optional<std::size_t> reference,
                              const SpectralOptions& options);

// Welch's estimates fed in blocks, in one pass: it keeps each channel's samples of the
// segments not yet transformed (a few segments' worth per channel) and, for the mean, one
// running sum per frequency and estimate; the median keeps every segment's value of every
// estimate at every frequency (a cross density's as two values), within
// options.medianValueLimit in all. The results do not depend on how the records are cut
// into blocks, nor on the number of threads. A record shorter than the segment is one
// segment of its length, as WelchStream takes it.
class ChannelsWelchStream {
 public:
  // As WelchStream::check.
  static std::optional<std::string> check(const SpectralOptions& options);

  // options must pass check(); channels that fail checkChannels() are refused by
  // finish() with its message.
  ChannelsWelchStream(const SpectralOptions& options, std::size_t channels, std::optional<std::size_t> reference);
  ~ChannelsWelchStream();
  ChannelsWelchStream(const ChannelsWelchStream&) = delete;
  ChannelsWelchStream& operator=(const ChannelsWelchStream&) = delete;

  // The next count values of every channel: channels[c][0..count) for each channel c, in
  // the channels' order. Never throws: a failure is kept, the rest of the pushes
  // ignored, and finish() reports it.
  void push(std::span<const double* const> channels, std::size_t count);
  // The estimates of everything pushed. Call once.
  ChannelsOutcome finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// |Pxy|^2 / (Pxx Pyy) at each frequency, as scipy.signal.coherence; 0/0 gives NaN.
std::vector<double> coherence(std::span<const double> pxx, std::span<const double> pyy,
                              std::span<const std::complex<double>> pxy);
// Pxy / Pxx at each frequency (a Pxx of 0 gives an infinity or NaN, as the division does).
std::vector<std::complex<double>> transferH1(std::span<const double> pxx, std::span<const std::complex<double>> pxy);
// Pyy / conj(Pxy) at each frequency.
std::vector<std::complex<double>> transferH2(std::span<const double> pyy, std::span<const std::complex<double>> pxy);

}  // namespace tavelo
