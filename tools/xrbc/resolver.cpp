#include "tools/xrbc/resolver.h"

#include <fmt/format.h>

#include <set>

namespace xrbc {

namespace {

class UseResolver {
public:
    UseResolver(Source& source, Diagnostics& diagnostics) : source_(source), diagnostics_(diagnostics) {}

    void Run() {
        for (auto& [name, let] : source_.lets) {
            letNames_.push_back(name);
            letOf_[let.tree.get()] = name;
        }
        for (auto& [name, let] : source_.lets) {
            if (NodePtr target = Target(let.tree)) let.tree = target;
        }
        for (Item& item : source_.items) {
            if (NodePtr target = Target(item.tree)) item.tree = target;
        }
        for (auto& [name, let] : source_.lets) ReplaceUses(*let.tree);
        for (Item& item : source_.items) ReplaceUses(*item.tree);
        ReportCycles();
        DropUnusedImports();
    }

private:
    // The node a `use` stands for, following lets that are themselves a `use`; the node itself
    // when it is no `use`, null after an error.
    NodePtr Target(const NodePtr& node) {
        NodePtr at = node;
        std::set<std::string> chain;
        while (at->form == Form::Use) {
            const auto found = source_.lets.find(at->useName);
            if (found == source_.lets.end()) {
                const auto closest = ClosestName(at->useName, letNames_);
                diagnostics_.Error(at->pos, fmt::format("'{}' is not defined by a let{}", at->useName,
                                                        closest ? fmt::format("; did you mean '{}'?", *closest) : ""));
                return nullptr;
            }
            if (!chain.insert(at->useName).second) {
                diagnostics_.Error(found->second.pos, fmt::format("'{}' uses itself", at->useName));
                return nullptr;
            }
            at = found->second.tree;
        }
        return at;
    }

    // Replaces the `use` children and case targets below the node; the nesting is bounded by the
    // parser, so this recursion is too.
    void ReplaceUses(Node& node) {
        if (!replaced_.insert(&node).second) return;
        for (NodePtr& child : node.children) Replace(child);
        for (Case& value : node.cases) Replace(value.target);
    }

    void Replace(NodePtr& slot) {
        if (slot->form == Form::Use) {
            if (NodePtr target = Target(slot)) slot = target;
            return;  // the let is replaced on its own
        }
        ReplaceUses(*slot);
    }

    // Finds cycles through the resolved trees without recursion: each node is unseen, on the
    // current path, or done. Each cycle found is reported and cut where it closes, so that the
    // nodes, which own each other, can still be freed.
    void ReportCycles() {
        enum class State { OnPath, Done };
        struct Step {
            Node* node;
            std::vector<NodePtr*> edges;
            size_t next;
        };
        std::map<const Node*, State> state;
        for (auto& [name, let] : source_.lets) {
            if (state.count(let.tree.get())) continue;
            state[let.tree.get()] = State::OnPath;
            std::vector<Step> path{{let.tree.get(), EdgesOf(*let.tree), 0}};
            while (!path.empty()) {
                Step& step = path.back();
                if (step.next == step.edges.size()) {
                    state[step.node] = State::Done;
                    path.pop_back();
                    continue;
                }
                NodePtr& edge = *step.edges[step.next++];
                const auto found = state.find(edge.get());
                if (found == state.end()) {
                    state[edge.get()] = State::OnPath;
                    Node* target = edge.get();
                    path.push_back(Step{target, EdgesOf(*target), 0});
                } else if (found->second == State::OnPath) {
                    ReportCycle(path, edge.get());
                    edge = std::make_shared<Node>();
                }
            }
        }
    }

    // An import brings names, not content: the imported lets that no item, command set or let of
    // the image's own files leads to are dropped, as if never read.
    void DropUnusedImports() {
        std::vector<const Node*> roots;
        for (const Item& item : source_.items) roots.push_back(item.tree.get());
        for (const auto& [name, let] : source_.lets) {
            if (!let.imported) roots.push_back(let.tree.get());
        }
        for (const CommandSet& set : source_.commandSets) {
            for (const std::string& piece : set.pieces) {
                const auto let = source_.lets.find(piece);
                if (let != source_.lets.end()) roots.push_back(let->second.tree.get());
            }
        }
        const std::vector<const Node*> reachable = ReachableNodes(roots);
        const std::set<const Node*> used(reachable.begin(), reachable.end());
        std::erase_if(source_.lets, [&used](const auto& entry) {
            return entry.second.imported && used.count(entry.second.tree.get()) == 0;
        });
    }

    static std::vector<NodePtr*> EdgesOf(Node& node) {
        std::vector<NodePtr*> edges;
        for (NodePtr& child : node.children) edges.push_back(&child);
        for (Case& value : node.cases) edges.push_back(&value.target);
        return edges;
    }

    template <typename Path>
    void ReportCycle(const Path& path, const Node* closing) {
        std::vector<std::string> names;
        bool inCycle = false;
        for (const auto& step : path) {
            inCycle = inCycle || step.node == closing;
            const auto let = letOf_.find(step.node);
            if (inCycle && let != letOf_.end()) names.push_back(let->second);
        }
        const std::string& first = names.front();
        if (names.size() == 1) {
            diagnostics_.Error(source_.lets.at(first).pos, fmt::format("'{}' uses itself", first));
            return;
        }
        std::string cycle;
        for (const std::string& name : names) cycle += name + " -> ";
        diagnostics_.Error(source_.lets.at(first).pos, fmt::format("these lets use each other: {}{}", cycle, first));
    }

    Source& source_;
    Diagnostics& diagnostics_;
    std::vector<std::string> letNames_;
    std::map<const Node*, std::string> letOf_;
    std::set<const Node*> replaced_;
};

}  // namespace

void ResolveUses(Source& source, Diagnostics& diagnostics) { UseResolver(source, diagnostics).Run(); }

}  // namespace xrbc
