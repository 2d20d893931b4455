#pragma once
// The administration scene's objects; RegisterAccountScenes registers it as "AdminPanel".
namespace platform {
class Scene;
}  // namespace platform

void BuildAdminPanelScene(platform::Scene& scene);
