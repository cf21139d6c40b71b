export default function App() {
  return <div className="app-root">Lumacrest</div>
}
