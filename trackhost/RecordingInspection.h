// trackhost --inspect: what a recording holds, read without replaying it.
#pragma once

#include <ostream>
#include <string>

// Describes the recording at path (and the parts it goes on in) on out: its platform,
// library, start, duration, units, stations, calls by kind, drops, gaps in the data, parts
// and where it is damaged. The exit status: 0 for a whole recording, 3 when it is damaged
// or not a recording (the description then says where).
int inspectRecording(const std::string& path, std::ostream& out);
