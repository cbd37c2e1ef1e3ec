// The network module's entry points (NetworkModule.h): each returns a new object its caller owns.
#include "app/model/system/NetworkModule.h"
#include "app/model/system/NetworkUpdateCheck.h"
#include "app/music/NetworkMusicSearch.h"

extern "C" {

__attribute__((visibility("default"))) mirvo::app::UpdateCheck* mirvo_network_updateCheck(
    mirvo::app::Clock* clock) {
    return new mirvo::app::NetworkUpdateCheck(*clock);
}

__attribute__((visibility("default"))) mirvo::app::MusicSearch* mirvo_network_musicSearch(
    const mirvo::app::MusicSearch::Options* options) {
    return new mirvo::app::NetworkMusicSearch(*options);
}
}
