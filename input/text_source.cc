/*
 * Turns a file descriptor or an already open input into plain text, decompressing on the way when
 * the first bytes call for it. Opening reads those bytes into raw_ and classifies them; for
 * compressed data it also decompresses a first stretch into head_ and classifies that. Later reads
 * hand out the kept bytes first and then go on from the input, so looking ahead loses nothing. The
 * first failure is stored and makes every later read return 0. The whole-text functions open a
 * source and drain it into one string that grows by doubling.
 */
#include "input/text_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "input/input_file_platform.h"

namespace tavelo {

namespace {

// Each read of a compressed file: large beside the cost of a call, small beside a block of
// text.
constexpr std::size_t kRawBlock = std::size_t{256} << 10;
constexpr std::size_t kFirstRead = std::size_t{64} << 10;
// Steps without progress after the input has ended before the data counts as cut short;
// a decoder tells its end within two.
constexpr int kStepsWithoutProgress = 3;

}  // namespace

TextSource::TextSource() = default;

TextSource::~TextSource() {
  // An input handed in as an InputFile leaves fd_ at -1 and stays the caller's to close.
  if (fd_ >= 0) input_platform::closeFile(fd_);
}

void TextSource::fail(TextProblem::Kind kind, std::string message) {
  // Keeps the first problem, so a failure that follows from it cannot replace the message that
  // names the cause.
  if (failed()) return;
  problem_.kind = kind;
  problem_.message = std::move(message);
}

TextProblem TextSource::open(const std::string& path) {
  path_ = path;
  if (path.empty() || path.find('\0') != std::string::npos) return TextProblem{TextProblem::Kind::notOpened, {}};
  const input_platform::Opened opened =
      path == "-" ? input_platform::openStandardInput() : input_platform::openForReading(path);
  if (opened.fd < 0) return TextProblem{TextProblem::Kind::notOpened, {}};
  fd_ = opened.fd;
  return start(opened.size);
}

TextProblem TextSource::open(InputFile& file, const std::string& path) {
  path_ = path;
  file_ = &file;
  return start(file.sizeHint());
}

TextProblem TextSource::start(std::uint64_t sizeHint) {
  const std::string& path = path_;
  try {
    raw_.resize(kSniffBytes);
    // readRaw loops until the buffer is full or the input ends, so a pipe that delivers a few
    // bytes at a time is still judged on as many bytes as a file.
    rawSize_ = readRaw(raw_.data(), kSniffBytes);
    if (failed()) return problem_;
    kind_ = sniffContent(std::string_view(raw_.data(), rawSize_));
    if (!isCompressed(kind_)) {
      if (kind_ != ContentKind::text) fail(TextProblem::Kind::described, notTextMessage(kind_, path));
      sizeHint_ = sizeHint;
      return problem_;
    }
    if (!builtIn(kind_)) {
      fail(TextProblem::Kind::described, notBuiltInMessage(kind_, path));
      return problem_;
    }
    decompressor_ = makeDecompressor(kind_);
    if (!decompressor_) {
      fail(TextProblem::Kind::noMemory);
      return problem_;
    }
    // The bytes already looked at are still unused compressed input. Growing the string keeps them
    // at its front, and the max keeps it from ever shrinking below them.
    raw_.resize(std::max(kRawBlock, rawSize_));
    // The text inside is looked at too: a compressed spreadsheet is no more text than
    // the spreadsheet.
    head_.resize(kSniffBytes);
    // The second resize trims the buffer to what was really decompressed, so that short text is
    // not followed by zero bytes when it is classified and handed out.
    head_.resize(decompress(head_.data(), kSniffBytes));
    if (failed()) return problem_;
    const ContentKind inside = sniffContent(head_);
    // Compressed data inside compressed data is let through here and handed out as it is, after
    // one layer of decompression.
    if (inside != ContentKind::text && !isCompressed(inside)) {
      fail(TextProblem::Kind::described, notTextMessage(inside, path));
    }
  } catch (const std::bad_alloc&) {
    fail(TextProblem::Kind::noMemory);
  }
  return problem_;
}

long long TextSource::readSome(char* into, std::size_t size) {
  if (file_ == nullptr) return input_platform::readSome(fd_, into, size);
  const std::size_t got = file_->read(into, size);
  // InputFile reports a failure apart from its count, so it is folded into the -1 that the
  // platform's read is checked for.
  return file_->readFailed() ? -1 : static_cast<long long>(got);
}

std::size_t TextSource::readRaw(char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size && !rawEnded_) {
    const long long got = readSome(into + done, size - done);
    if (got < 0) {
      fail(TextProblem::Kind::notOpened);
      break;
    }
    if (got == 0) rawEnded_ = true;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool TextSource::fillRaw() {
  // Refills only when all raw bytes are used, since the refill overwrites the buffer from its
  // start. At the end of the input it still returns true: the decoder must be stepped with empty
  // input to give up what it holds.
  if (rawPos_ < rawSize_ || rawEnded_) return true;
  rawPos_ = 0;
  rawSize_ = 0;
  const long long got = readSome(raw_.data(), raw_.size());
  if (got < 0) {
    fail(TextProblem::Kind::notOpened);
    return false;
  }
  if (got == 0) rawEnded_ = true;
  rawSize_ = static_cast<std::size_t>(got);
  return true;
}

std::size_t TextSource::decompress(char* into, std::size_t size) {
  std::size_t done = 0;
  int idle = 0;
  while (done < size && !dataEnded_ && !failed()) {
    if (!fillRaw()) break;
    // Taken after the refill, so it is true only when no raw byte is left for this step or any
    // later one.
    const bool inputEnds = rawEnded_ && rawPos_ == rawSize_;
    const DecompressStep step = decompressor_->step(std::string_view(raw_.data() + rawPos_, rawSize_ - rawPos_),
                                                    inputEnds, into + done, size - done);
    rawPos_ += step.consumed;
    done += step.produced;
    switch (step.status) {
      case DecompressStatus::going:
        // A step may still flush output after the input has ended, so only steps that neither
        // consume nor produce count. The third of them within one call is taken as data cut short;
        // without this limit the loop would never end.
        if (inputEnds && step.consumed == 0 && step.produced == 0 && ++idle >= kStepsWithoutProgress) {
          fail(TextProblem::Kind::described, cutShortMessage(kind_, path_));
        }
        break;
      case DecompressStatus::ended: dataEnded_ = true; break;
      case DecompressStatus::cutShort: fail(TextProblem::Kind::described, cutShortMessage(kind_, path_)); break;
      case DecompressStatus::corrupt: fail(TextProblem::Kind::described, corruptMessage(kind_, path_)); break;
      case DecompressStatus::noMemory: fail(TextProblem::Kind::noMemory); break;
    }
  }
  return done;
}

std::size_t TextSource::read(char* into, std::size_t size) {
  if (failed() || !isOpen()) return 0;
  std::size_t done = 0;
  if (!decompressor_) {
    // For plain text raw_ holds just the bytes looked at on opening. Once they are used, `kept` is
    // 0 and reads go directly into the caller's buffer.
    const std::size_t kept = std::min(size, rawSize_ - rawPos_);
    if (kept > 0) std::memcpy(into, raw_.data() + rawPos_, kept);
    rawPos_ += kept;
    done = kept;
    if (done < size) done += readRaw(into + done, size - done);
  } else {
    const std::size_t kept = std::min(size, head_.size() - headPos_);
    if (kept > 0) std::memcpy(into, head_.data() + headPos_, kept);
    headPos_ += kept;
    done = kept;
    if (done < size) done += decompress(into + done, size - done);
  }
  // A failure part-way drops the count of bytes already placed in `into`, so a caller never takes
  // them for a valid last block.
  return failed() ? 0 : done;
}

namespace {

TextProblem readAll(TextSource& source, const TextProblem& opened, std::string& text, std::size_t maxBytes) {
  text.clear();
  if (opened.kind != TextProblem::Kind::none) return opened;
  try {
    const std::uint64_t hint = source.sizeHint();
    const std::size_t expected = hint < maxBytes ? static_cast<std::size_t>(hint) : maxBytes;
    // With a hint of 100000 the room is 100001 bytes: the first read gets 100000, comes up short
    // and so proves the end without a second round. A hint of 0 starts with kFirstRead.
    std::size_t room = std::min(std::max(expected + 1, kFirstRead), maxBytes);
    std::size_t size = 0;
    for (;;) {
      if (size == room) {
        if (size == maxBytes) {  // full: the text must end here
          // A text of exactly maxBytes is allowed, so one more byte is asked for to tell it from a
          // longer one.
          char more = 0;
          const std::size_t beyond = source.read(&more, 1);
          if (source.failed()) break;
          if (beyond > 0) {
            // Assigning an empty string, unlike clear(), also gives up the large buffer.
            text = std::string();
            return TextProblem{TextProblem::Kind::noMemory, {}};
          }
          break;
        }
        // Comparing with half the limit keeps the doubling from overflowing. With a limit of
        // 100000, a room of 65536 is above 50000 and goes straight to 100000.
        room = room > maxBytes / 2 ? maxBytes : 2 * room;
      }
      text.resize(room);
      const std::size_t got = source.read(text.data() + size, room - size);
      size += got;
      // The source fills the request unless the text ends, so a short read is the end and needs no
      // further call.
      if (source.failed() || size < room) break;
    }
    text.resize(size);
  } catch (const std::bad_alloc&) {
    text = std::string();
    return TextProblem{TextProblem::Kind::noMemory, {}};
  }
  if (source.failed()) text = std::string();
  return source.problem();
}

}  // namespace

TextProblem readWholeText(const std::string& path, std::string& text, std::size_t maxBytes) {
  TextSource source;
  const TextProblem opened = source.open(path);
  return readAll(source, opened, text, maxBytes);
}

TextProblem readWholeText(InputFile& file, const std::string& path, std::string& text, std::size_t maxBytes) {
  TextSource source;
  const TextProblem opened = source.open(file, path);
  return readAll(source, opened, text, maxBytes);
}

}  // namespace tavelo
