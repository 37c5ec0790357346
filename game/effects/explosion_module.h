#pragma once
// The interface every explosion module implements; the explosion system finds its modules
// with Helpers::GetInterfaces<IExplosionModule>.
namespace Fulmina {

class ExplosionSystem;

class IExplosionModule {
 public:
  virtual ~IExplosionModule() = default;
  /// Called once when the explosion goes off.
  virtual void OnExplode(ExplosionSystem& parent) = 0;
};

}  // namespace Fulmina
