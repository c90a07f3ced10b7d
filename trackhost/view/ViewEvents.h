// The JSON objects of the view's event stream, one per event, each with its "kind":
//   tracker, controller  the same objects as trackhost's jsonl records;
//   health   {"kind":"health","of":"tracker","record":1,"updates":98,"perSecond":49.3,
//             "lastSecond":50.0,"longestGap":0.021,"sinceLast":0.004}
//             (perSecond over the whole run, lastSecond over the last second)
//   run      {"kind":"run","state":"running","cycles":120,"seconds":1.25,"trackers":2,
//             "controllers":1,"failedStep":null}
//             (state starting, running, stopping or ended; failedStep "init", ... or null)
//   setup    {"kind":"setup","run":"5f0c...","device":"is900-cave-wand","up":"+y",
//             "upGiven":false,"room":{"width":10,...} or null}
//   summary  {"kind":"summary","lines":["...", ...]}
//   message  {"kind":"message","number":0,"text":"..."} (numbered from 0 in the run)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ConData.h"
#include "frame/TraData.h"
#include "trackhost/RecordHealth.h"
#include "trackhost/view/JsonString.h"
#include "trackhost/view/ViewBoard.h"
#include "trackhost/view/ViewSettings.h"

std::string trackerEvent(uint64_t cycle, uint32_t n, const TraData& record);
std::string controllerEvent(uint64_t cycle, uint32_t n, const ConData& record);
std::string healthEvent(RecordHealth::Kind kind, uint32_t n, const RecordHealth::Figures& figures,
                        double lastSecond);
std::string runEvent(const ViewBoard::Snapshot& snapshot);
std::string setupEvent(const std::string& run, const std::string& device,
                       const ViewSettings& settings);
std::string summaryEvent(const std::vector<std::string>& lines);
std::string messageEvent(uint64_t number, const std::string& text);

// One Server-Sent Event carrying a JSON object: "data: OBJECT\n\n".
void appendEvent(std::string& stream, const std::string& object);
// The same with an event id: "id: ID\ndata: OBJECT\n\n".
void appendEvent(std::string& stream, const std::string& object, const std::string& id);

// A stream's event id: the run and how many of its messages the viewer has had, such as
// "5f0c1a2b.17". A viewer that reconnects names the last one it received (Last-Event-ID).
std::string eventId(const std::string& run, uint64_t messagesSent);
// The number of messages a viewer has had according to its Last-Event-ID, when the id is
// of this run; false otherwise (another run, or no id).
bool messagesOfEventId(const std::string& id, const std::string& run, uint64_t& messagesSent);
