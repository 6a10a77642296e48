/*
 * Splits the description into lines once, in sdp_init, and stores the wanted values in two maps,
 * one keyed by line letter and one by attribute name. The getters are lookups in these maps, which
 * do not change afterwards, so the returned pointers stay valid until sdp_destroy.
 */
#include "airplay/sdp.h"

#include <map>
#include <string>

struct sdp_t {
    std::map<char, std::string> lines;
    std::map<std::string, std::string> attributes;
};

namespace {

const char *line(const sdp_t *sdp, char letter)
{
    const auto it = sdp->lines.find(letter);
    return it == sdp->lines.end() ? nullptr : it->second.c_str();
}

const char *attribute(const sdp_t *sdp, const char *name)
{
    const auto it = sdp->attributes.find(name);
    return it == sdp->attributes.end() ? nullptr : it->second.c_str();
}

} // namespace

sdp_t *sdp_init(const char *sdpdata, int sdpdatalen)
{
    if (!sdpdata || sdpdatalen < 0)
        return nullptr;
    sdp_t *sdp = new sdp_t;
    const std::string text(sdpdata, size_t(sdpdatalen));
    static const std::string wanted[] = {"rtpmap", "fmtp", "rsaaeskey", "fpaeskey", "aesiv", "min-latency"};
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // The size test comes first so that l[1] exists. A bare "v=" passes and stores an empty
        // value, which reads as "" and not as null.
        if (l.size() < 2 || l[1] != '=' || l[0] < 'a' || l[0] > 'z')
            continue;
        const std::string value = l.substr(2);
        if (l[0] == 'a') {
            // The first colon splits the attribute: "min-latency:11025" gives the name
            // "min-latency" and the value "11025", and further colons stay in the value. An
            // attribute without a colon is skipped.
            const size_t colon = value.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string name = value.substr(0, colon);
            for (const std::string &w : wanted) {
                if (name == w)
                    sdp->attributes.emplace(name, value.substr(colon + 1)); // keeps the first
            }
        } else if (std::string("vosctm").find(l[0]) != std::string::npos) {
            // Assignment replaces, unlike emplace above, so a "c=" line after an "m=" line
            // overrides one that came before it.
            sdp->lines[l[0]] = value;
        }
    }
    return sdp;
}

void sdp_destroy(sdp_t *sdp)
{
    delete sdp;
}

const char *sdp_get_version(const sdp_t *sdp) { return line(sdp, 'v'); }
const char *sdp_get_origin(const sdp_t *sdp) { return line(sdp, 'o'); }
const char *sdp_get_session(const sdp_t *sdp) { return line(sdp, 's'); }
const char *sdp_get_connection(const sdp_t *sdp) { return line(sdp, 'c'); }
const char *sdp_get_time(const sdp_t *sdp) { return line(sdp, 't'); }
const char *sdp_get_media(const sdp_t *sdp) { return line(sdp, 'm'); }
// An attribute name used here must also be listed in `wanted` in sdp_init, or the lookup finds
// nothing.
const char *sdp_get_rtpmap(const sdp_t *sdp) { return attribute(sdp, "rtpmap"); }
const char *sdp_get_fmtp(const sdp_t *sdp) { return attribute(sdp, "fmtp"); }
const char *sdp_get_rsaaeskey(const sdp_t *sdp) { return attribute(sdp, "rsaaeskey"); }
const char *sdp_get_fpaeskey(const sdp_t *sdp) { return attribute(sdp, "fpaeskey"); }
const char *sdp_get_aesiv(const sdp_t *sdp) { return attribute(sdp, "aesiv"); }
const char *sdp_get_min_latency(const sdp_t *sdp) { return attribute(sdp, "min-latency"); }
