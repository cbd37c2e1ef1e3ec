#pragma once
// The user's corrections of the selected recording as the application model holds them: the
// zoom changes keyed by the planned zoom's source time, the trims and the played section of the
// music. A plain value; the model owns one and assigns its members one at a time.
#include <map>
#include <set>
#include <vector>

#include "core/Overrides.h"

namespace mirvo::app {

struct EditState {
    std::set<double> disabledZooms;                   // planned zooms switched off
    std::map<double, Overrides::ZoomEdit> zoomEdits;  // keyed by the planned zoom's sourceTime
    std::vector<Overrides::AddedZoom> addedZooms;     // in the order of adding
    std::set<double> deletedZooms;                    // planned zooms deleted
    double trimStart = 0;                             // 0: untrimmed
    double trimEnd = 0;                               // the recording's duration: untrimmed
    double musicStart = 0;                            // track seconds; 0: from the start
    double musicEnd = 0;                              // 0: to the end of the track

    // The state of a recording nobody has edited yet: nothing changed, kept to its end.
    static EditState untouched(double duration) {
        EditState state;
        state.trimEnd = duration;
        return state;
    }

    bool operator==(const EditState&) const = default;
};

}  // namespace mirvo::app
