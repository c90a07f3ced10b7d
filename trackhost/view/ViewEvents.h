// The JSON objects of the view's event stream, one per event, each with its "kind":
//   tracker, controller  the same objects as trackhost's jsonl records;
//   health   {"kind":"health","of":"tracker","record":1,"updates":98,"perSecond":49.3,
//             "longestGap":0.021,"sinceLast":0.004}
//   run      {"kind":"run","state":"running","cycles":120,"seconds":1.25,"trackers":2,
//             "controllers":1}
//   setup    {"kind":"setup","device":"is900-cave-wand","room":{"width":10,...} or null}
//   summary  {"kind":"summary","lines":["...", ...]}
//   message  {"kind":"message","text":"..."}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ConData.h"
#include "frame/TraData.h"
#include "trackhost/RecordHealth.h"
#include "trackhost/view/ViewBoard.h"
#include "trackhost/view/ViewSettings.h"

// Text in a JSON string literal, quotes included; control characters and bytes that are
// not UTF-8 are escaped or replaced so that the result is always valid JSON.
std::string jsonString(const std::string& text);

std::string trackerEvent(uint64_t cycle, uint32_t n, const TraData& record);
std::string controllerEvent(uint64_t cycle, uint32_t n, const ConData& record);
std::string healthEvent(RecordHealth::Kind kind, uint32_t n, const RecordHealth::Figures& figures);
std::string runEvent(const ViewBoard::Snapshot& snapshot);
std::string setupEvent(const std::string& device, const ViewSettings& settings);
std::string summaryEvent(const std::vector<std::string>& lines);
std::string messageEvent(const std::string& text);

// One Server-Sent Event carrying a JSON object: "data: OBJECT\n\n".
void appendEvent(std::string& stream, const std::string& object);
