// The resource directory that every module carrying resources exports.
//
// On Windows a module's resources are compiled into its image by windres from the module's
// resource script; here the build tool rcembed compiles the same script (or, for test
// fixtures, plain files) into bytes in a generated source file, with one directory per module
// under the exported name below. FindResourceA looks the directory
// up in the module it is given, so a module needs nothing but this header to carry resources
// (the resource library links no platform code at all).
#pragma once

extern "C" {

struct ZrtResourceEntry {
  const char* typeName;        // named type ("TEXT"), or null for a numbered type
  unsigned typeId;             // numbered type (2 = RT_BITMAP, 5 = RT_DIALOG) when typeName is null
  unsigned id;                 // integer resource id
  const unsigned char* data;   // the resource's bytes, exactly as in the source file
  unsigned size;               // number of bytes
};

struct ZrtResourceDirectory {
  unsigned count;
  const ZrtResourceEntry* entries;
};

}  // extern "C"

#define ZRT_RESOURCE_DIRECTORY_SYMBOL "zrt_resource_directory"
