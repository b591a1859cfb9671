// The namespace of named kernel objects shared by the processes of one user.
//
// Every name is a file in the namespace folder holding the object's SyncState, mapped by each
// holder. A holder keeps a shared open-file-description lock on the file; the system drops it
// when the holder's handle is closed or the holder dies, even by SIGKILL. A name therefore
// exists exactly while such a lock is held: a file whose lock nobody holds is a leftover and
// counts as absent. Creation, opening and removal run under an exclusive lock of the folder,
// which makes them atomic across processes.
#pragma once

#include <string>

namespace zrt {

// The folder: ZRT_OBJECTS_DIR, else $XDG_RUNTIME_DIR/zerith-objects, else
// /tmp/zerith-objects-<uid>; created 0700 when missing. Whichever it is, it must be a real
// folder (no symbolic link) of this user: one of ours that others may enter is made private
// again. Empty when it cannot be made or used; the Win32 error is then
// kErrorObjectFolderRefused, whose system text (ObjectFolderRefusal) names the folder and the
// reason.
std::string NamespaceFolder();

// The error of a refused namespace folder. Bit 29 marks an error code that is not the
// system's own (no Windows code has it), so it never stands for another failure.
constexpr unsigned long kErrorObjectFolderRefused = 0x20000000ul | 0x5A01;

// The text of the last refusal ("The folder for shared objects \"...\" ...: reason."), empty
// when no folder has been refused in this process.
std::string ObjectFolderRefusal();

// The file name for an object name: letters, digits, '_' and '-' stay; every other byte
// becomes %XX, so no name can reach outside the folder. Empty when the result is too long.
std::string EncodeObjectName(const std::string& name);

}  // namespace zrt
