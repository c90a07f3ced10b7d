// The tracker record.
#include "frame/TraData.h"

#include <cstring>

#include "frame/FixedPoint.h"
#include "platform/ByteOrder.h"

TraData::TraData()
    : id(0),
      reserved1(0),
      seconds(0),
      microseconds(0),
      reserved4(0),
      x(0),
      y(0),
      z(0),
      azim(0),
      elev(0),
      roll(0),
      clock() {
    // The clock gets its reading when the record is filled; until then it is cleared, so
    // that a record copied before its first reading carries no stray bytes.
    std::memset(&clock, 0, sizeof clock);
}

float TraData::getX() const { return decodePose(x); }
float TraData::getY() const { return decodePose(y); }
float TraData::getZ() const { return decodePose(z); }
float TraData::getAzim() const { return decodePose(azim); }
float TraData::getElev() const { return decodePose(elev); }
float TraData::getRoll() const { return decodePose(roll); }

bool sameRecord(const TraData& first, const TraData& second) {
    return first.getX() == second.getX() && first.getY() == second.getY() &&
           first.getZ() == second.getZ() && first.getAzim() == second.getAzim() &&
           first.getElev() == second.getElev() && first.getRoll() == second.getRoll();
}

void setTrackerPose(TraData& record, uint32_t id, float x, float y, float z, float azim, float elev,
                    float roll) {
    record.id = platform::hostToNetwork32(id);
    record.x = encodePose(x);
    record.y = encodePose(y);
    record.z = encodePose(z);
    record.azim = encodePose(azim);
    record.elev = encodePose(elev);
    record.roll = encodePose(roll);
}
