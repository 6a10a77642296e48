#pragma once

#include "airplay/rtp_sound_buffer.h"

struct AAC_DECODER_INSTANCE;

// The AAC-ELD decoder of the receiver's sound stream (fdk-aac): raw access
// units with the fixed AudioSpecificConfig F8 E8 50 00 (object type 39,
// 44100 Hz, two channels, 480-sample frames, no SBR), decoded to
// interleaved 16-bit PCM, 1920 bytes a frame.
class AacEldDecoder : public rtp_sound_decoder {
public:
    AacEldDecoder() = default;
    ~AacEldDecoder() override;
    AacEldDecoder(const AacEldDecoder &) = delete;
    AacEldDecoder &operator=(const AacEldDecoder &) = delete;

    // Opens and configures the decoder; false (logged) when fdk-aac refuses.
    bool open();

    // The output size comes from the decoder's own account of the frame
    // (frame size x channels x 2 bytes), and the decoder is told the real
    // room in `pcm`, so no stream can make it write past the buffer.
    size_t decode(const uint8_t *payload, size_t size, uint8_t *pcm, size_t capacity) override;

    static const uint8_t audioSpecificConfig[4];

private:
    AAC_DECODER_INSTANCE *m_decoder = nullptr;
};
