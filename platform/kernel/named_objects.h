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
// /tmp/zerith-objects-<uid>; created 0700 when missing. Empty (with the Win32 error set)
// when it cannot be made or is not safely the user's own.
std::string NamespaceFolder();

// The file name for an object name: letters, digits, '_' and '-' stay; every other byte
// becomes %XX, so no name can reach outside the folder. Empty when the result is too long.
std::string EncodeObjectName(const std::string& name);

}  // namespace zrt
