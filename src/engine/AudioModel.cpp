#include "AudioModel.h"

AudioModel::AudioModel()
    : processor (std::make_unique<KVAudioProcessor> (this))
{
}

AudioModel::~AudioModel()
{
    processor = nullptr;
}
