/*
 * Turns raw AAC-ELD packets into interleaved PCM through fdk-aac. open() has to succeed first: it
 * creates the handle, gives it the fixed configuration and logs what the library made of it. Each
 * decode() call then puts one packet into the library's input and asks for one frame, returning
 * the PCM bytes written, or 0 when there is nothing to play. The handle carries the codec state
 * from packet to packet until the destructor closes it.
 */
#include "airplay/aaceld_decoder.h"

#include "core/logger.h"

#include <fdk-aac/aacdecoder_lib.h>

#include <cstring>

const uint8_t AacEldDecoder::audioSpecificConfig[4] = {0xf8, 0xe8, 0x50, 0x00};

AacEldDecoder::~AacEldDecoder()
{
    if (m_decoder)
        aacDecoder_Close(m_decoder);
}

bool AacEldDecoder::open()
{
    // Raw transport has no headers in the stream, so the configuration must be handed over below
    // before any packet.
    m_decoder = aacDecoder_Open(TT_MP4_RAW, 1);
    if (!m_decoder) {
        LOG_ERROR() << "AacEldDecoder::open" << "aacDecoder open faild!";
        return false;
    }
    // The library takes pointers to non-const bytes, so it gets a local copy of the constant.
    UCHAR config[sizeof audioSpecificConfig];
    memcpy(config, audioSpecificConfig, sizeof config);
    UCHAR *configs[] = {config};
    const UINT lengths[] = {UINT(sizeof config)};
    if (aacDecoder_ConfigRaw(m_decoder, configs, lengths) != AAC_DEC_OK) {
        LOG_ERROR() << "AacEldDecoder::open" << "Unable to set configRaw";
        return false;
    }
    const CStreamInfo *info = aacDecoder_GetStreamInfo(m_decoder);
    if (!info) {
        LOG_ERROR() << "AacEldDecoder::open" << "aacDecoder_GetStreamInfo failed!";
        return false;
    }
    LOG_DEBUG() << qPrintable(QStringLiteral("stream info: channel = %1\tsample_rate = %2\tframe_size = %3\taot = %4"
                                             "\tbitrate = %5")
                                  .arg(info->channelConfig)
                                  .arg(info->aacSampleRate)
                                  .arg(info->aacSamplesPerFrame)
                                  .arg(int(info->aot))
                                  .arg(info->bitRate));
    return true;
}

size_t AacEldDecoder::decode(const uint8_t *payload, size_t size, uint8_t *pcm, size_t capacity)
{
    if (!m_decoder || size == 0)
        return 0;
    UCHAR *input = const_cast<UCHAR *>(payload);
    UINT inputSize = UINT(size);
    // Goes in as the number of bytes on offer and comes back as the number the library did not
    // take.
    UINT left = inputSize;
    AAC_DECODER_ERROR error = aacDecoder_Fill(m_decoder, &input, &inputSize, &left);
    if (error != AAC_DEC_OK) {
        LOG_DEBUG() << qPrintable(QStringLiteral("Fill failed: %1").arg(uint(error), 0, 16));
        return 0;
    }
    // fdk-aac counts the output buffer in samples (INT_PCM), not bytes.
    const INT room = INT(capacity / sizeof(INT_PCM));
    error = aacDecoder_DecodeFrame(m_decoder, reinterpret_cast<INT_PCM *>(pcm), room, 0);
    if (error == AAC_DEC_NOT_ENOUGH_BITS) {
        LOG_DEBUG() << "not enough";
        return 0;
    }
    if (error != AAC_DEC_OK) {
        LOG_DEBUG() << qPrintable(QStringLiteral("aacDecoder_DecodeFrame : 0x%1").arg(uint(error), 0, 16));
        return 0;
    }
    const CStreamInfo *info = aacDecoder_GetStreamInfo(m_decoder);
    if (!info || info->frameSize <= 0 || info->numChannels <= 0)
        return 0;
    // For 480 samples and two channels this is 480 x 2 x 2 = 1920 bytes.
    const size_t bytes = size_t(info->frameSize) * size_t(info->numChannels) * sizeof(INT_PCM);
    return bytes <= capacity ? bytes : 0;
}
