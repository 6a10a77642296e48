#pragma once

#include "airplay/mirrorsoundsink.h"

#include <atomic>
#include <memory>

class MirrorReceiver;
struct rtp_sound_buffer_t;

namespace AirPlay {
class AudioCallbacks;
}

// Whether the receiver's sound reaches the PC's playback: set at start,
// cleared at every start of the mirrored preview, set and cleared by its
// sound button. While clear, decoded sound is dropped before the Qt side.
extern std::atomic<bool> gPreviewAudioEnabled;

// The sound path between the mirror receiver and the PC's playback. Each
// sound session of the receiver gets a reorder buffer with the AAC-ELD
// decoder and a QThread of its own with a RaopCallbackHandler, through
// which AirPlay::AudioCallbacks feeds the session's AirPlay::AudioOutput.
// The receiving thread puts each datagram in order, decodes it, and hands
// every frame that comes out to the session thread with a blocking queued
// call (gaps come out as silence, late datagrams are dropped).
//
// One bridge per process, registered as the receiver's sound sink while
// any preview holds it.
class AirPlaySoundBridge final : public MirrorSoundSink {
public:
    ~AirPlaySoundBridge();
    AirPlaySoundBridge(const AirPlaySoundBridge &) = delete;
    AirPlaySoundBridge &operator=(const AirPlaySoundBridge &) = delete;

    // The process's bridge, made and registered with `receiver` on first
    // use; unregistered (its sessions ended) when the last holder lets go.
    static std::shared_ptr<AirPlaySoundBridge> attach(const std::shared_ptr<MirrorReceiver> &receiver);

    void *audioInit(const raop_audio_format &format) override;
    void audioProcess(void *session, const uint8_t *datagram, size_t size) override;
    void audioDestroy(void *session) override;
    void audioFlush(void *session, int nextSequence) override;
    void audioSetVolume(void *session, float volumeDb) override;
    void audioSetMetadata(void *session, const void *data, size_t size) override;
    void audioSetCoverart(void *session, const void *data, size_t size) override;

    AirPlay::AudioCallbacks *callbacks() const { return m_callbacks.get(); }

private:
    struct Session;
    explicit AirPlaySoundBridge(std::shared_ptr<MirrorReceiver> receiver);

    std::shared_ptr<MirrorReceiver> m_receiver;
    std::unique_ptr<AirPlay::AudioCallbacks> m_callbacks;
};
