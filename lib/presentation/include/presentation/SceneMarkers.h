#pragma once
// Components that scenes may carry for the editor's sake; at run time they do nothing.
#include "platform/core/MonoBehaviour.h"

namespace tl {

class MissingSearcher : public MonoBehaviour {};
class SpriteSwapper : public MonoBehaviour {};
class TemplateInTemplateSwapper : public MonoBehaviour {};

}  // namespace tl
