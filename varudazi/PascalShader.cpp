// The compiler driver: compiles in order (bindings, parse, code generation, usage checks,
// optimizer, binding aliases), writes the program text, handles the $regcount and $optimize
// directives and keeps the message list. CompileShader chooses the target from the uses clause.
#include "PascalShader.h"

#include "FragmentProgram.h"
#include "Numbers.h"
#include "Optimizer.h"
#include "UndefinedReads.h"
#include "UsageChecks.h"
#include "VertexProgram.h"

#include <exception>
#include <functional>
#include <pthread.h>

namespace {
// ARB programs hold at most a few thousand instructions; far beyond that the input is hostile.
constexpr size_t MaxCommands = 65536;
// A program within that limit has far fewer statements, nodes and names than these; parsing
// stops at them, before a huge source is turned into a tree.
constexpr size_t MaxParsedStatements = MaxCommands;
constexpr size_t MaxParsedNodes = 8 * MaxCommands;

// Parsing and code generation recurse once per level of nesting, and routine calls expand
// inside one another; the nesting limits (statements, expressions, and through them routines)
// keep the depth within what this stack holds in every build, the sanitizer's included,
// whatever stack the caller has left.
[[maybe_unused]] constexpr size_t CompilerStackSize = size_t(64) << 20;

// Runs work on a thread with a stack of CompilerStackSize and waits for it; an exception it
// raises is raised again here. Without a thread (no resources for one) it runs on the caller's.
// The WebAssembly build has no threads: it runs on the caller's stack, which its link gives the
// same size.
void RunOnCompilerStack(const std::function<void()>& work) {
#ifdef __EMSCRIPTEN__
    work();
#else
    struct TJob {
        const std::function<void()>& Work;
        std::exception_ptr Error;
    } job{work, nullptr};
    void* (*run)(void*) = [](void* data) -> void* {
        TJob& j = *static_cast<TJob*>(data);
        try {
            j.Work();
        } catch (...) {
            j.Error = std::current_exception();
        }
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attributes, CompilerStackSize) == 0 &&
                  pthread_create(&thread, &attributes, run, &job) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        work();
        return;
    }
    pthread_join(thread, nullptr);
    if (job.Error) std::rethrow_exception(job.Error);
#endif
}

void CheckSourceSize(const std::string& source) {
    if (source.size() > MaxSourceSize)
        throw ESyntaxError("Source text larger than " + std::to_string(MaxSourceSize >> 20) +
                           " MB");
}
} // namespace

TPascalShader::TPascalShader() = default;
TPascalShader::~TPascalShader() = default;

void TPascalShader::Compile(const std::string& source, const std::vector<std::string>* defines,
                            bool parseHeader, TTargetWriter* writer) {
    CheckSourceSize(source);
    Writer = writer;
    ParseHeader = parseHeader;
    SourceText = source;
    FillReservedWords();
    RegisterBindings();
    OptimizeOn = true;
    RegCountOn = false;
    RunOnCompilerStack([&] {
        Scanner = std::make_unique<TScanner>(
            SourceText, defines,
            [this](const std::string& text, int32_t line) { HandleDirective(text, line); });
        ParseProgram();
        Generate();
    });
}

void TPascalShader::HandleDirective(const std::string& text, int32_t line) {
    if (!ApplyDirective(text)) {
        TTokenInfo at;
        at.Line = line;
        Fail(at, "Invalid compiler directive " + Quoted(text));
    }
}

bool TPascalShader::ApplyDirective(const std::string& text) {
    if (SameText(text, "$regcount+"))
        RegCountOn = true;
    else if (SameText(text, "$regcount-"))
        RegCountOn = false;
    else if (SameText(text, "$optimize+"))
        OptimizeOn = true;
    else if (SameText(text, "$optimize-"))
        OptimizeOn = false;
    else
        return false;
    return true;
}

void TPascalShader::RegisterBindings() {
    RegisterMatrixBindings();
    RegisterBaseBindings();
}

std::string TPascalShader::TargetIntrinsic(TExpression*, const std::string&) {
    return {};
}
void TPascalShader::WriteOptions() {}
void TPascalShader::UseUnit(const std::string&) {}

void TPascalShader::AddCommand(const std::string& opcode, const std::string& dest,
                               const std::string& src1, const std::string& src2,
                               const std::string& src3) {
    if (Commands.size() >= MaxCommands) {
        TTokenInfo at = CurrentStatement ? CurrentStatement->Token : Scanner->GetTokenInfo();
        Fail(at, "Program too long");
    }
    Commands.push_back({opcode, dest, src1, src2, src3, CurrentStatement});
}

void TPascalShader::CountParsed(bool statement) {
    bool tooMany =
        statement ? ++ParsedStatements > MaxParsedStatements : ++ParsedNodes > MaxParsedNodes;
    if (tooMany) Fail(Scanner->GetTokenInfo(), "Program too long");
}

int32_t TPascalShader::CurrentLine() const {
    return Scanner ? Scanner->Line() : 0;
}

void TPascalShader::Generate() {
    CompileStatement(MainBlock);
    CheckUsage(*this);
    Optimize(*this); // ends by marking the symbols the final code uses
    InitializeUndefinedReads(*this);
    ApplyBindingAliases();
    if (Writer) {
        Writer->Write(*this);
    } else {
        std::unique_ptr<TTargetWriter> arb = NewTargetWriter(TShaderTarget::Arb);
        arb->Write(*this);
    }
}

void TPascalShader::EmitLine(const std::string& line) {
    Output += line;
    Output += "\r\n";
}

void TPascalShader::WriteCommands() {
    for (const TARBCommand& command : Commands)
        if (!command.Opcode.empty()) EmitLine(CommandText(command));
}

void CompileShader(const std::string& source, TParamList* params, TMessageList* messages,
                   const std::vector<std::string>* defines, std::string& output,
                   TShaderTarget target, TInterfaceList* interface) {
    CheckSourceSize(source);
    enum { NoTarget, Vertex, Fragment } kind = NoTarget;
    {
        TScanner selection(source, defines);
        while (selection.Kind() != tkUses && selection.Kind() != tkEndOfFile)
            selection.NextToken();
        if (selection.Kind() == tkUses) {
            do {
                selection.NextToken();
                std::string name = LowerCase(selection.Text());
                if (name == "arb_fragment_program")
                    kind = Fragment;
                else if (name == "arb_vertex_program")
                    kind = Vertex;
                selection.Expect(tkIdentifier);
                selection.CheckToken({tkSemicolon, tkComma});
            } while (selection.Kind() != tkSemicolon);
        }
    }
    if (kind == NoTarget) throw ESyntaxError("Invalid unit");
    output.clear();
    std::unique_ptr<TTargetWriter> writer = NewTargetWriter(target);
    std::unique_ptr<TPascalShader> shader;
    if (kind == Vertex)
        shader = TVertexProgram::Create(source, defines, true, writer.get());
    else
        shader = TFragmentProgram::Create(source, defines, true, writer.get());
    output = shader->Output;
    if (interface) *interface = writer->Interface;
    if (params)
        for (const auto& symbol : shader->Symbols)
            if (!symbol->IsBuiltin && symbol->SymbolKind == skParameter)
                params->push_back({symbol->Name, symbol->Index});
    if (messages)
        messages->insert(messages->end(), shader->Messages.begin(), shader->Messages.end());
}
