#pragma once
// What the fake ffmpegs write: the smallest whole MP4 and Matroska files, which pass
// kira-capture's check of a finished video. Each holds a line "video" of its own.

#include <string>

// An MP4: the file type, an empty index (moov) and the media.
inline const std::string kFakeMp4("\0\0\0\x10" "ftypisom\0\0\x02\0" "\0\0\0\x08moov" "\0\0\0\x0fmdat\nvideo\n", 39);
// A Matroska file: the EBML header naming the document type, then a Segment of known size
// holding one Void element.
inline const std::string kFakeMatroska("\x1a\x45\xdf\xa3\x8b\x42\x82\x88matroska" "\x18\x53\x80\x67\x89\xec\x87\nvideo\n", 30);

// The fake video for an output path: Matroska for .mkv, MP4 otherwise.
inline const std::string& FakeVideoFor(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".mkv") == 0 ? kFakeMatroska : kFakeMp4;
}
