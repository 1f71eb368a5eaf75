// The undo of the last ruby command that a bridge may offer when its host keeps an undo history
// of its own: the command's changes are steps of that history, and undoing the command is
// undoing those steps, and only those, in the host.
#pragma once

#include <cstdint>
#include <string>

namespace sorane {

// What an undo of the last command did.
struct HostUndoReport {
  enum class Outcome {
    kUndone,      // every step of the command undone: the document is as it was before it
    kStopped,     // stopped at a step that is not the command's (`top_step`, "" when none):
                  // the user changed the document since, or undid the command there already
    kNoDocument,  // no document is open: nothing undone
    kNotInFront,  // the command's document is open, but `front_document` is in front
    kClosed,      // the command's document is not open any more: nothing can be undone
  };
  Outcome outcome = Outcome::kUndone;
  // Steps undone now, and the command's steps still to undo.
  int32_t undone = 0;
  int32_t left = 0;
  // The name of the command's document.
  std::string document;
  std::string front_document;
  std::string top_step;
};

// Called on one thread at a time, as the bridge that offers it is.
class HostUndo {
 public:
  virtual ~HostUndo() = default;

  // Called before a ruby command: the steps its hand-overs make from here on are its own. A
  // command that makes none leaves the last command's steps to undo.
  virtual void BeginCommand() = 0;

  // The steps of the last command that made any, still to undo; 0 when there is nothing.
  virtual int32_t StepsLeft() const = 0;

  // Undoes the last command's steps in the host, newest first, stopping at the first step that
  // is not one of them; in no other document than the command's, and there only while it is
  // in front. With no steps left it asks the host nothing (kUndone, none undone). Throws
  // BridgeError when the host cannot be reached or refuses an undo (the steps undone before it
  // are counted then too).
  virtual HostUndoReport UndoLastCommand() = 0;
};

}  // namespace sorane
