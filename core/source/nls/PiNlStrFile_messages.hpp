#pragma once
// The shortcuts with which the national-language code raises a numbered
// message of the core message file: component "NLS", nothing displayed.
#include "base/service/PiSvMessage.hpp"

// The unsigned long is not used.
void createMessage(unsigned int id, PiSvMessage::MessageClass messageClass, unsigned long unused,
                   const char* insert1 = nullptr, const char* insert2 = nullptr,
                   const char* insert3 = nullptr, const char* insert4 = nullptr,
                   const char* insert5 = nullptr);

// As createMessage, and message (when given) receives the message and a
// snapshot of the process-wide list. Id 0 raises nothing.
void processMessage(PiSvMessage* message, unsigned int id, PiSvMessage::MessageClass messageClass,
                    const char* insert1 = nullptr, const char* insert2 = nullptr,
                    const char* insert3 = nullptr, const char* insert4 = nullptr,
                    const char* insert5 = nullptr);
