// An output file written under a temporary name beside its target and
// renamed over the target only once complete, so a failed or interrupted
// write never leaves a half-written file under the target's name, and never
// removes anything the player did not create.
//
// A symbolic link is followed to the file it names (existing or not): the
// temporary file goes beside that file and replaces it, and the link stays a
// link. A character device (/dev/null, a terminal, /dev/stdout on one) is
// written in place: nothing is staged and nothing is ever removed. Anything
// else that is not a regular file (a folder, a FIFO, a socket, a block
// device) is refused, as a write could wait for ever or damage it.
//
// Ownership: the object owns its temporary file; destroying it without
// Commit removes that file (only that file).
#pragma once

#include <cstdio>
#include <string>

class StagedFile {
 public:
  // Creates the temporary file (empty, with the mode a new file gets); false with
  // a reason in error when the target is refused or its folder cannot take it.
  bool Begin(const std::string& targetPath, std::string& error);
  ~StagedFile();
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // What Begin would refuse, found without creating anything: false with a
  // reason in error for a target that is a folder, FIFO, socket or block
  // device, after following symbolic links, or whose folder is missing or
  // cannot take a new file.
  static bool CheckTarget(const std::string& targetPath, std::string& error);

  // Where to write: the temporary file, or the device written in place.
  const std::string& Path() const { return staged ? temporary : target; }
  // Path() opened for writing without ever waiting in open(); none with a
  // reason in error, also when it is no longer a file or character device.
  FILE* OpenForWrite(std::string& error) const;
  // Renames the temporary file over the target; false with a reason in error.
  bool Commit(std::string& error);
  // Removes the temporary file, if any (the target is never touched).
  void Abandon();

 private:
  std::string target, temporary;
  bool staged = false;  // a temporary file exists and is ours
};

// Writes text as the whole of the file at path through a StagedFile; false
// with a reason in error (the target then untouched).
bool WriteStagedFile(const std::string& path, const std::string& text, std::string& error);
