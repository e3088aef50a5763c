// The ARB vertex program target: vertex inputs and results, the ARB_position_invariant
// option, and sin, cos and lerp expanded into instruction sequences.
#pragma once

#include "PascalShader.h"

class TVertexProgram : public TPascalShader {
  public:
    // Compiles the source into a vertex program; raises ESyntaxError with the first error.
    static std::unique_ptr<TVertexProgram> Create(const std::string& source,
                                                  const std::vector<std::string>* defines = nullptr,
                                                  bool parseHeader = true,
                                                  TTargetWriter* writer = nullptr);

    bool OptionOn = false; // ARB_position_invariant named in the uses clause

  protected:
    TVertexProgram();
    void RegisterBindings() override;
    std::string TargetIntrinsic(TExpression* call, const std::string& dest) override;
    void WriteOptions() override;
    void UseUnit(const std::string& name) override;

  private:
    std::string ExpandCos(TExpression* call, const std::string& dest, bool sine);
    std::string ExpandLerp(TExpression* call, const std::string& dest);
};
