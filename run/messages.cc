/*
 * Turns the outcome of a step into the sentences shown to the user, chosen by the kind of failure
 * and, for a failed load, by the face that reports it. A writer's status takes the same road: it
 * is made a StepResult first, so its wording comes from the same switch.
 */
#include "run/messages.h"

namespace tavelo {

std::vector<std::string> messageTexts(const StepResult& result, Face face) {
  switch (result.failure) {
    case Failure::none: return {};
    case Failure::headerNotOpened:
    case Failure::inputNotOpened: return {messages::couldNotOpen(result.path)};
    case Failure::columnError: return {std::string(messages::kColumnError)};
    case Failure::frequencyError: return {std::string(messages::kFrequencyError)};
    case Failure::loadFailed: {
      std::vector<std::string> texts;
      // The loader's own reason goes ahead of the general text: a column error in the batch run
      // gives "Column number error." and then "Could not open PATH.", while notOpened gives the
      // second alone.
      if (result.loadError == LoadError::columnError) texts.emplace_back(messages::kColumnNumberError);
      if (result.loadError == LoadError::noMemory) texts.emplace_back(messages::kCouldNotAllocate);
      texts.push_back(face == Face::batch ? messages::couldNotOpen(result.path)
                                          : messages::couldNotOpenFileOrColumn(result.path));
      return texts;
    }
    case Failure::transformFailed: return {std::string(messages::kCouldNotComputeFft)};
    case Failure::outputNotOpened: return {messages::couldNotOpen(result.path)};
    case Failure::outputNotWritten: return {messages::couldNotWrite(result.path)};
    case Failure::noMemory: return {std::string(messages::kCouldNotAllocate)};
    case Failure::described: return {result.text};
  }
  return {};
}

std::string outputMessage(OutputFile::Status status, const std::string& path) {
  const std::vector<std::string> texts = messageTexts(outputResult(status, path));
  // Success has no texts, and front() on an empty vector is undefined.
  return texts.empty() ? std::string() : texts.front();
}

}  // namespace tavelo
