// The ARB fragment program target: fragment inputs and results, the ATI_draw_buffers option,
// texture sampling, normal maps, lerp as LRP, sin and cos as single instructions.
#pragma once

#include "PascalShader.h"

class TFragmentProgram : public TPascalShader {
  public:
    // Compiles the source into a fragment program; raises ESyntaxError with the first error.
    static std::unique_ptr<TFragmentProgram>
    Create(const std::string& source, const std::vector<std::string>* defines = nullptr,
           bool parseHeader = true, TTargetWriter* writer = nullptr);

    bool OptionOn = false; // ATI_draw_buffers named in the uses clause

  protected:
    TFragmentProgram();
    void RegisterBindings() override;
    std::string TargetIntrinsic(TExpression* call, const std::string& dest) override;
    void WriteOptions() override;
    void UseUnit(const std::string& name) override;

  private:
    std::string SampleTexture(TExpression* call, const std::string& dest,
                              const std::string& target);
    std::string SampleTextureProj(TExpression* call, const std::string& dest,
                                  const std::string& target);
    std::string SampleNormalMap(TExpression* call, const std::string& dest);
    std::string EmitLerp(TExpression* call, const std::string& dest);
    std::string ScalarIntrinsic(TExpression* call, const std::string& dest,
                                const std::string& opcode);
    // The biased or plain coordinate register of a texture lookup, and its opcode.
    std::string Coordinates(TExpression* call, std::string& coords0, std::string& opcode);
};
